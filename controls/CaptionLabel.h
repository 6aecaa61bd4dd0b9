#pragma once

#include <QLabel>

// A label whose caption can make it size itself to its text. It keeps its
// left and top; an empty caption shrinks it to its border. Screen readers
// hear its accessible title, if it has one, before its caption.
class CaptionLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)
    Q_PROPERTY(QString accessibleTitle READ accessibleTitle WRITE setAccessibleTitle)

public:
    explicit CaptionLabel(QWidget *parent = nullptr);

    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on) { m_autoSize = on; }

    QString accessibleTitle() const { return m_accessibleTitle; }
    void setAccessibleTitle(const QString &title);

    void setCaption(const QString &caption);

private:
    bool m_autoSize = false;
    QString m_accessibleTitle;
};
