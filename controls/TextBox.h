#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;

// A multi-line text box without scroll bars that wraps at word boundaries,
// placed in twips of its parent's client area.
//
// A text editor costs about half a megabyte of code and layout the moment it
// is made, though a box hidden at start may never be shown. So the box holds
// its text, and takes its place, font, palette and focus, as a plain widget,
// and makes its editor the first time it is shown; from then on the editor
// fills it and is what the user clicks into and types in.
class TextBox : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString plainText READ toPlainText WRITE setPlainText)

public:
    explicit TextBox(QWidget *parent = nullptr);

    void setLeft(float twips);
    void setTop(float twips);
    QString toPlainText() const;
    void setPlainText(const QString &text);
    void setText(const QString &text) { setPlainText(text); }

    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void makeEditor();

    QPlainTextEdit *m_editor = nullptr;
    // The text until the editor holds it.
    QString m_text;
};
