#pragma once

#include <QLabel>

// A label whose caption can make it size itself to its text. It keeps its
// left and top; an empty caption shrinks it to its border. A self-sizing
// label fits its text from the moment it is set up, and again when its font
// changes, so it never shows the size it was laid out with. Screen readers
// hear its accessible title, if it has one, before its caption.
class CaptionLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)
    Q_PROPERTY(QString accessibleTitle READ accessibleTitle WRITE setAccessibleTitle)

public:
    explicit CaptionLabel(QWidget *parent = nullptr);

    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on);

    QString accessibleTitle() const { return m_accessibleTitle; }
    void setAccessibleTitle(const QString &title);

    void setCaption(const QString &caption);

protected:
    void changeEvent(QEvent *event) override;

private:
    void fitText();

    bool m_autoSize = false;
    QString m_accessibleTitle;
};
