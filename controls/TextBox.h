#pragma once

#include <QPlainTextEdit>

// A multi-line text box without scroll bars that wraps at word boundaries,
// placed in twips of its parent's client area.
class TextBox : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TextBox(QWidget *parent = nullptr);

    void setLeft(float twips);
    void setTop(float twips);
    void setText(const QString &text) { setPlainText(text); }
};
