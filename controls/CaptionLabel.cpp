#include "CaptionLabel.h"

CaptionLabel::CaptionLabel(QWidget *parent)
    : QLabel(parent)
{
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
