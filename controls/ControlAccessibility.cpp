#include "ControlAccessibility.h"

#include "CaptionLabel.h"
#include "CaptionLabelAccessible.h"

#include <QAccessibleWidget>

namespace {

QAccessibleInterface *accessibleControl(const QString &className, QObject *object)
{
    if (className == QLatin1String("PictureBox"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Graphic);
    if (className == QLatin1String("CaptionLabel"))
        return new CaptionLabelAccessible(static_cast<CaptionLabel *>(object));
    // A text box is editable text from the start, though its editor, which a
    // screen reader meets once the box shows, is made only then.
    if (className == QLatin1String("TextBox"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::EditableText);
    return nullptr;
}

} // namespace

namespace ControlAccessibility {

void install()
{
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(accessibleControl);
        return true;
    }();
}

} // namespace ControlAccessibility
