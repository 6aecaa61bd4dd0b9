#pragma once

#include <QLabel>

// A label whose caption can make it size itself to its text. It keeps its
// left and top; an empty caption shrinks it to its border.
class CaptionLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)

public:
    explicit CaptionLabel(QWidget *parent = nullptr);

    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on) { m_autoSize = on; }

    void setCaption(const QString &caption);

private:
    bool m_autoSize = false;
};
