/*
 * A label that, when auto-sizing, resizes itself to its text's advance and height plus the frame
 * on both sides, refitting on caption and font changes, and tells screen readers when its title
 * changes.
 */
#include "CaptionLabel.h"

#include "ControlAccessibility.h"

#include <QAccessible>
#include <QEvent>

CaptionLabel::CaptionLabel(QWidget *parent)
    : QLabel(parent)
{
    ControlAccessibility::install();
}

void CaptionLabel::setAccessibleTitle(const QString &title)
{
    m_accessibleTitle = title;
    // The name a screen reader hears includes the title, so it must be told that it changed.
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void CaptionLabel::setAutoSize(bool on)
{
    m_autoSize = on;
    fitText();
}

void CaptionLabel::setCaption(const QString &caption)
{
    setText(caption);
    fitText();
}

void CaptionLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitText();
}

void CaptionLabel::fitText()
{
    if (!m_autoSize)
        return;
    // QLabel's own size hint has a floor even for no text, so measure directly.
    const int border = 2 * frameWidth();
    if (text().isEmpty()) {
        resize(border, border);
        return;
    }
    const QFontMetrics metrics(font());
    resize(metrics.horizontalAdvance(text()) + border, metrics.height() + border);
}
