/*
 * Gives caption labels a read-only static-text face for screen readers, whose name joins the
 * label's title and caption unless an explicit accessible name is set.
 */
#include "CaptionLabelAccessible.h"

#include "CaptionLabel.h"

CaptionLabelAccessible::CaptionLabelAccessible(CaptionLabel *label)
    : QAccessibleWidget(label, QAccessible::StaticText)
{
}

QString CaptionLabelAccessible::text(QAccessible::Text t) const
{
    const auto *label = static_cast<const CaptionLabel *>(widget());
    if (t == QAccessible::Name && label->accessibleName().isEmpty())
        return spokenName(label->accessibleTitle(), label->text());
    return QAccessibleWidget::text(t);
}

QAccessible::State CaptionLabelAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    return s;
}

QString CaptionLabelAccessible::spokenName(const QString &title, const QString &caption)
{
    if (title.isEmpty())
        return caption;
    if (caption.isEmpty() || caption == title)
        return title;
    // For example, title "Red" and caption "255" are read as "Red: 255".
    return title + QStringLiteral(": ") + caption;
}
