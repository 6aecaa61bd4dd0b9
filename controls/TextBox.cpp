#include "TextBox.h"

#include "Twips.h"

#include <QTextDocument>

TextBox::TextBox(QWidget *parent)
    : QPlainTextEdit(parent)
{
    // Tab moves on through the window rather than typing into the box.
    setTabChangesFocus(true);
    // A box a few words wide has no room for scroll bars or wide margins.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(1);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Lines break between words; only a word longer than a whole line (typed
    // in, since no help text has one) breaks where the line ends, so that
    // none of it runs out of sight past the right edge.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void TextBox::setLeft(float left)
{
    move(twips::toPixels(left), y());
}

void TextBox::setTop(float top)
{
    move(x(), twips::toPixels(top));
}
