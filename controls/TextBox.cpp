#include "TextBox.h"

#include "ControlAccessibility.h"
#include "Twips.h"

#include <QPlainTextEdit>
#include <QTextDocument>

TextBox::TextBox(QWidget *parent)
    : QWidget(parent)
{
    // Without a focus policy of its own the box would drop out of the tab
    // order the window's definition sets, before its editor exists to take
    // that place.
    setFocusPolicy(Qt::StrongFocus);
    ControlAccessibility::install();
}

void TextBox::setLeft(float left)
{
    move(twips::toPixels(left), y());
}

void TextBox::setTop(float top)
{
    move(x(), twips::toPixels(top));
}

QString TextBox::toPlainText() const
{
    return m_editor ? m_editor->toPlainText() : m_text;
}

void TextBox::setPlainText(const QString &text)
{
    if (m_editor)
        m_editor->setPlainText(text);
    else
        m_text = text;
}

void TextBox::setVisible(bool visible)
{
    // Made before the box shows, so that both appear in one paint.
    if (visible && !m_editor)
        makeEditor();
    QWidget::setVisible(visible);
}

void TextBox::makeEditor()
{
    // Font and palette come from the box, as for any child.
    auto *edit = new QPlainTextEdit(this);
    // Tab moves on through the window rather than typing into the box.
    edit->setTabChangesFocus(true);
    // A box a few words wide has no room for scroll bars or wide margins.
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->document()->setDocumentMargin(1);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Lines break between words; only a word longer than a whole line (typed
    // in, since no help text has one) breaks where the line ends, so that
    // none of it runs out of sight past the right edge.
    edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit->setPlainText(m_text);
    m_text.clear();
    edit->setGeometry(rect());
    // A screen reader that lands in the editor names it as the box.
    edit->setAccessibleName(accessibleName());
    edit->setAccessibleDescription(accessibleDescription());
    // The editor takes the box's place in the tab order: right after the box,
    // which then hands it the focus and is passed over itself.
    QWidget::setTabOrder(this, edit);
    setFocusProxy(edit);
    m_editor = edit;
}

void TextBox::resizeEvent(QResizeEvent *event)
{
    if (m_editor)
        m_editor->setGeometry(rect());
    QWidget::resizeEvent(event);
}
