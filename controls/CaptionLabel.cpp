#include "CaptionLabel.h"

#include "ControlAccessibility.h"

#include <QAccessible>

CaptionLabel::CaptionLabel(QWidget *parent)
    : QLabel(parent)
{
    ControlAccessibility::install();
}

void CaptionLabel::setAccessibleTitle(const QString &title)
{
    m_accessibleTitle = title;
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void CaptionLabel::setCaption(const QString &caption)
{
    setText(caption);
    if (!m_autoSize)
        return;
    // QLabel's own size hint has a floor even for no text, so measure directly.
    const int border = 2 * frameWidth();
    if (caption.isEmpty()) {
        resize(border, border);
        return;
    }
    const QFontMetrics metrics(font());
    resize(metrics.horizontalAdvance(caption) + border, metrics.height() + border);
}
