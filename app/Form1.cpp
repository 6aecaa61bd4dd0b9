#include "Form1.h"
#include "ui_Form1.h"

#include "BuiltInPicture.h"
#include "BusyCursor.h"
#include "Clipboard.h"
#include "Composition.h"
#include "MessageBox.h"
#include "OpenFileDialog.h"
#include "PictureFile.h"
#include "PictureInput.h"
#include "PictureMenu.h"
#include "Probe.h"
#include "ReadableText.h"
#include "SaveFileDialog.h"
#include "Separation.h"
#include "ShownPicture.h"
#include "WindowEvents.h"

#include <QCoreApplication>
#include <QKeySequence>

#include <optional>

namespace {

// Designer stores whole points only.
constexpr qreal TitlePointSize = 20.25;

const QString Command1Help = QStringLiteral("R,G,B,and Reverse Pictures are drawn");
const QString Command2Help = QStringLiteral("Choose a picture, and it appears at the left box.");

// The help tip's box is 57 pixels square. In the window's own font at 7.5 pt
// (10 pixels at 96 dpi; 7 pt would draw at 9), the first help text fits whole
// in four lines, "R,G,B,and" on one of them, and the second shows its first
// five lines.
const QString HelpTipFamily = QStringLiteral("IPAPGothic");
constexpr qreal HelpTipPointSize = 7.5;

// Ctrl and the letter, as on every desktop, and whatever else the platform
// binds to the same command (Shift+Insert for paste, say). Some platforms'
// key schemes bind nothing to quit.
bool isKey(QKeyCombination key, QKeySequence::StandardKey standard, Qt::Key letter)
{
    return key == QKeyCombination(Qt::ControlModifier, letter)
        || QKeySequence::keyBindings(standard).contains(QKeySequence(key));
}

// Where a key moves the shown part's top-left from `at`, as in a picture
// viewer: an arrow by a pixel, Page Up and Page Down by a page, Home and End
// to the top-left and bottom-right corners. None for any other key. `whole`
// is the picture's size at the zoom shown.
std::optional<QPoint> movedByKey(QKeyCombination key, QPoint at, QSize whole, int page)
{
    if (key.keyboardModifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier))
        return std::nullopt;
    switch (key.key()) {
    case Qt::Key_Left:
        return at - QPoint(1, 0);
    case Qt::Key_Right:
        return at + QPoint(1, 0);
    case Qt::Key_Up:
        return at - QPoint(0, 1);
    case Qt::Key_Down:
        return at + QPoint(0, 1);
    case Qt::Key_PageUp:
        return at - QPoint(0, page);
    case Qt::Key_PageDown:
        return at + QPoint(0, page);
    case Qt::Key_Home:
        return QPoint(0, 0);
    case Qt::Key_End:
        // As far as the picture's edges let the part go.
        return QPoint(whole.width(), whole.height());
    default:
        return std::nullopt;
    }
}

enum class ZoomKey { None, In, Out, Fit, OwnSize };

// The zoom keys of GNOME's and KDE's picture viewers (Eye of GNOME,
// Gwenview): Ctrl with plus or minus, with or without Shift and on the keypad
// alike, F for the whole picture and Ctrl+0 for its own size.
ZoomKey zoomKey(QKeyCombination key)
{
    const Qt::KeyboardModifiers modifiers = key.keyboardModifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (key.key() == Qt::Key_F && key.keyboardModifiers() == Qt::NoModifier)
        return ZoomKey::Fit;
    if (modifiers != Qt::ControlModifier)
        return ZoomKey::None;
    switch (key.key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return ZoomKey::In;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return ZoomKey::Out;
    case Qt::Key_0:
        return ZoomKey::OwnSize;
    default:
        return ZoomKey::None;
    }
}

} // namespace

Form1::Form1(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::Form1>())
{
    ui->setupUi(this);
    m_shown = std::make_unique<ShownPicture>(ui->Picture2->contentsRect().size());
    // The built-in picture is in the box before the routes are laid.
    m_picture2About = ui->Picture2->accessibleDescription();
    ui->Picture2->setPicture(BuiltInPicture::image());
    m_shown->showImage(BuiltInPicture::image());
    describeShownPart();
    for (QLabel *label : {ui->Label1, ui->Label2, ui->Label3, ui->Label4, ui->Label5}) {
        QFont font = label->font();
        font.setPointSizeF(TitlePointSize);
        label->setFont(font);
    }
    // Label text with no colour of its own is in the platform's button-text colour.
    for (CaptionLabel *label : findChildren<CaptionLabel *>())
        ReadableText::keep(label, QPalette::Window, QPalette::WindowText, QPalette::ButtonText);
    ReadableText::keep(ui->Text1, QPalette::Base, QPalette::Text, QPalette::Text);
    // The tips show only under a pointer; screen readers give them with the
    // button, in the desktop's language, where the tip keeps the window's own.
    ui->Command1->setAccessibleDescription(tr("R,G,B,and Reverse Pictures are drawn"));
    ui->Command2->setAccessibleDescription(tr("Choose a picture, and it appears at the left box."));
    QFont tipFont(HelpTipFamily);
    tipFont.setPointSizeF(HelpTipPointSize);
    ui->Text1->setFont(tipFont);
    setFixedSize(size());
    ui->Picture1->setFocus();
    route();
}

Form1::~Form1() = default;

bool Form1::busy() const
{
    return m_shown->busy();
}

void Form1::route()
{
    connect(ui->Command1, &CommandButton::clicked, this, &Form1::Command1_Click);
    connect(ui->Command1, &CommandButton::MouseMove, this, &Form1::Command1_MouseMove);
    connect(ui->Command2, &CommandButton::clicked, this, &Form1::Command2_Click);
    connect(ui->Command2, &CommandButton::MouseMove, this, &Form1::Command2_MouseMove);
    connect(ui->Command4, &CommandButton::clicked, this, &Form1::Command4_Click);
    connect(ui->Command5, &CommandButton::clicked, this, &Form1::Command5_Click);
    connect(ui->HScroll1, &QScrollBar::valueChanged, this, &Form1::HScroll1_Change);
    connect(ui->HScroll2, &QScrollBar::valueChanged, this, &Form1::HScroll2_Change);
    connect(ui->HScroll3, &QScrollBar::valueChanged, this, &Form1::HScroll3_Change);
    connect(ui->Picture2, &PictureBox::MouseDown, this, &Form1::Picture2_MouseDown);
    connect(ui->Picture2, &PictureBox::MouseWheel, this, &Form1::Picture2_MouseWheel);
    connect(ui->Picture2, &PictureBox::ZoomWheel, this, &Form1::Picture2_ZoomWheel);
    connect(ui->Picture2, &PictureBox::KeyDown, this, &Form1::Picture2_KeyDown);
    for (PictureBox *box : {ui->Picture1, ui->Picture2, ui->Picture3, ui->Picture4, ui->Picture5, ui->Picture6})
        connect(box, &PictureBox::ContextMenu, this, [this, box](QPoint at) { Picture_ContextMenu(*box, at); });
    connect(m_shown.get(), &ShownPicture::shown, this, &Form1::showInput);
    connect(m_shown.get(), &ShownPicture::refused, this, [this](const QString &error) { MessageBox::warn(this, error); });
    connect(m_shown.get(), &ShownPicture::busyChanged, this, &Form1::showBusy);
    auto *events = new WindowEvents(this);
    connect(events, &WindowEvents::KeyDown, this, &Form1::Form1_KeyDown);
    connect(events, &WindowEvents::DragDrop, this, &Form1::Form1_DragDrop);
}

void Form1::Command1_Click()
{
    colour::separate(*ui->Picture2, m_planes, *ui->Picture3, *ui->Picture4, *ui->Picture5, *ui->Picture1);
    reportComplete({ui->Picture3, ui->Picture4, ui->Picture5, ui->Picture1});
}

void Form1::Command1_MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, float x, float y)
{
    showHelpTip(*ui->Command1, Command1Help, x, y);
}

void Form1::Command2_Click()
{
    OpenFileDialog dialog(this);
    if (dialog.ShowOpen())
        inputFile(dialog.filename());
}

void Form1::Command2_MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, float x, float y)
{
    showHelpTip(*ui->Command2, Command2Help, x, y);
}

void Form1::Command4_Click()
{
    QCoreApplication::exit(0);
}

void Form1::Command5_Click()
{
    const colour::Percentages percent{[this] { return ui->HScroll1->value(); },
                                      [this] { return ui->HScroll2->value(); },
                                      [this] { return ui->HScroll3->value(); }};
    colour::compose(*ui->Picture2, *ui->Picture6, m_planes, percent);
    reportComplete({ui->Picture6});
}

void Form1::HScroll1_Change()
{
    ui->Label6->setCaption(QString::number(ui->HScroll1->value()));
}

void Form1::HScroll2_Change()
{
    ui->Label7->setCaption(QString::number(ui->HScroll2->value()));
}

void Form1::HScroll3_Change()
{
    ui->Label8->setCaption(QString::number(ui->HScroll3->value()));
}

void Form1::Picture2_MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, float x, float y)
{
    const colour::ProbeTexts texts = colour::probe(m_planes, x, y);
    ui->Label1->setCaption(QString::fromStdString(texts.red));
    ui->Label2->setCaption(QString::fromStdString(texts.green));
    ui->Label3->setCaption(QString::fromStdString(texts.blue));
}

void Form1::Picture2_MouseWheel(int dx, int dy)
{
    moveShownPart(m_shown->part().topLeft() + QPoint(dx, dy));
}

void Form1::Picture2_ZoomWheel(int steps, QPoint at)
{
    for (; steps > 0; --steps)
        m_shown->zoomIn(at);
    for (; steps < 0; ++steps)
        m_shown->zoomOut(at);
}

void Form1::Picture2_KeyDown(QKeyCombination key)
{
    const QPoint centre = ui->Picture2->contentsRect().center() - ui->Picture2->contentsRect().topLeft();
    switch (zoomKey(key)) {
    case ZoomKey::In:
        return m_shown->zoomIn(centre);
    case ZoomKey::Out:
        return m_shown->zoomOut(centre);
    case ZoomKey::Fit:
        return m_shown->zoomToFit();
    case ZoomKey::OwnSize:
        return m_shown->zoomToOwnSize();
    case ZoomKey::None:
        break;
    }
    const std::optional<QPoint> to
        = movedByKey(key, m_shown->part().topLeft(), m_shown->zoomedWhole(), ui->Picture2->contentsRect().height());
    if (to)
        moveShownPart(*to);
}

// A right press on Picture2 probes first and then opens the menu, so the
// values stay readable beside it: every box answers a right press alike.
void Form1::Picture_ContextMenu(PictureBox &box, QPoint at)
{
    switch (PictureMenu::exec(&box, at)) {
    case PictureMenu::Copy:
        copyPicture(box);
        break;
    case PictureMenu::SaveAs:
        savePicture(box);
        break;
    case PictureMenu::Nothing:
        break;
    }
}

void Form1::Form1_KeyDown(QKeyCombination key)
{
    auto *box = qobject_cast<PictureBox *>(focusWidget());
    if (isKey(key, QKeySequence::Open, Qt::Key_O))
        Command2_Click();
    else if (isKey(key, QKeySequence::Quit, Qt::Key_Q))
        Command4_Click();
    else if (isKey(key, QKeySequence::Paste, Qt::Key_V))
        inputTransferred(Clipboard::picture());
    else if (box && isKey(key, QKeySequence::Copy, Qt::Key_C))
        copyPicture(*box);
    else if (box && isKey(key, QKeySequence::Save, Qt::Key_S))
        savePicture(*box);
}

void Form1::Form1_DragDrop(const TransferredPicture &data)
{
    inputTransferred(data);
}

void Form1::inputFile(const QString &path)
{
    m_shown->open(path);
}

void Form1::inputTransferred(const TransferredPicture &data)
{
    if (!data.reason.isEmpty())
        MessageBox::warn(this, picture::refusal(data.name, data.reason));
    else if (!data.path.isEmpty())
        inputFile(data.path);
    else if (!data.encoded.isEmpty())
        m_shown->openData(data.encoded, data.name);
    else {
        // Kept whole, as a file stays on disk: the shown part may move over it.
        m_shown->showImage(data.image);
    }
}

// Wipes the results of earlier commands, so the next separation starts clean.
void Form1::showInput(const QImage &picture)
{
    ui->Picture2->setPicture(picture);
    for (PictureBox *box : {ui->Picture1, ui->Picture3, ui->Picture4, ui->Picture5, ui->Picture6})
        box->Cls();
    ui->Label1->setCaption(QStringLiteral("R"));
    ui->Label2->setCaption(QStringLiteral("G"));
    ui->Label3->setCaption(QStringLiteral("B"));
    describeShownPart();
}

// The results are of the part shown before: a move clears them as image
// input does. A move that changes nothing clears nothing.
void Form1::moveShownPart(QPoint topLeft)
{
    m_shown->moveTo(topLeft);
}

// While a picture opens or a part is read, the window goes on answering:
// the pointer says it is busy, and the commands act on what the boxes show.
void Form1::showBusy(bool busy)
{
    if (busy)
        m_busy.emplace();
    else
        m_busy.reset();
}

// The box's pixels say nothing of their scale or of where they lie in a
// larger picture: screen readers hear it in the description, and the pointer
// finds it in the tip, with the keys that show the rest.
void Form1::describeShownPart()
{
    const QRect part = m_shown->partOfWhole();
    const QString where = tr("%1, x %2\u2013%3, y %4\u2013%5 of %6 \u00D7 %7")
                              .arg(m_shown->scale())
                              .arg(part.left())
                              .arg(part.right())
                              .arg(part.top())
                              .arg(part.bottom())
                              .arg(m_shown->pictureSize().width())
                              .arg(m_shown->pictureSize().height());
    ui->Picture2->setToolTip(where + QLatin1Char('\n')
        + tr("Wheel, Shift+wheel or arrow keys: move\n"
             "Ctrl+wheel or Ctrl+plus/minus: zoom\n"
             "F: whole picture, Ctrl+0: own size"));
    // Qt tells screen readers of the change itself.
    ui->Picture2->setAccessibleDescription(tr("%1. %2").arg(where, m_picture2About));
}

void Form1::copyPicture(const PictureBox &box)
{
    Clipboard::setPicture(box.image());
}

void Form1::savePicture(const PictureBox &box)
{
    const QImage shown = box.image();
    SaveFileDialog dialog(this);
    if (!dialog.ShowSave())
        return;
    const QString error = PictureFile::save(shown, dialog.filename());
    if (!error.isEmpty())
        MessageBox::warn(this, error);
}

// The tip sits against the button's right edge, level with its top, and shows
// only while the pointer is strictly inside the button's upper-left quarter.
void Form1::showHelpTip(const CommandButton &button, const QString &text, float x, float y)
{
    ui->Text1->setLeft(button.Left() + button.Width());
    ui->Text1->setTop(button.Top());
    ui->Text1->setText(text);
    const bool inQuarter = x > 0.0f && x < button.Width() / 2.0f && y > 0.0f && y < button.Height() / 2.0f;
    ui->Text1->setVisible(inQuarter);
}

// The boxes repaint at most once per display frame while a command paints, so
// its last pixels are put on screen before the report waits for the user.
void Form1::reportComplete(std::initializer_list<PictureBox *> painted)
{
    for (PictureBox *box : painted)
        box->flush();
    MessageBox::show(this, QStringLiteral("Complete !"));
}
