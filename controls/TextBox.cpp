#include "TextBox.h"

#include "Twips.h"

TextBox::TextBox(QWidget *parent)
    : QPlainTextEdit(parent)
{
    // Tab moves on through the window rather than typing into the box.
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

void TextBox::setLeft(float left)
{
    move(twips::toPixels(left), y());
}

void TextBox::setTop(float top)
{
    move(x(), twips::toPixels(top));
}
