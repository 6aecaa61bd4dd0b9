#include "Form1.h"

#include "Composition.h"
#include "MessageBox.h"
#include "OpenFileDialog.h"
#include "PictureInput.h"
#include "Probe.h"
#include "Separation.h"

#include <QCoreApplication>

namespace {

// The definition names a font that Debian lacks; IPA P Gothic has the same metrics.
const QString DefinedFont = QStringLiteral("ＭＳ Ｐゴシック");
const QString SubstituteFont = QStringLiteral("IPAPGothic");

// Designer stores whole points only.
constexpr qreal TitlePointSize = 20.25;

} // namespace

Form1::Form1(QWidget *parent)
    : QWidget(parent)
{
    QFont::insertSubstitution(DefinedFont, SubstituteFont);
    ui.setupUi(this);
    for (QLabel *label : {ui.Label1, ui.Label2, ui.Label3, ui.Label4, ui.Label5}) {
        QFont font = label->font();
        font.setPointSizeF(TitlePointSize);
        label->setFont(font);
    }
    setFixedSize(size());
    ui.Picture1->setFocus();
    route();
}

void Form1::route()
{
    connect(ui.Command1, &CommandButton::clicked, this, &Form1::Command1_Click);
    connect(ui.Command1, &CommandButton::MouseMove, this, &Form1::Command1_MouseMove);
    connect(ui.Command2, &CommandButton::clicked, this, &Form1::Command2_Click);
    connect(ui.Command2, &CommandButton::MouseMove, this, &Form1::Command2_MouseMove);
    connect(ui.Command4, &CommandButton::clicked, this, &Form1::Command4_Click);
    connect(ui.Command5, &CommandButton::clicked, this, &Form1::Command5_Click);
    connect(ui.HScroll1, &QScrollBar::valueChanged, this, &Form1::HScroll1_Change);
    connect(ui.HScroll2, &QScrollBar::valueChanged, this, &Form1::HScroll2_Change);
    connect(ui.HScroll3, &QScrollBar::valueChanged, this, &Form1::HScroll3_Change);
    connect(ui.Picture2, &PictureBox::MouseDown, this, &Form1::Picture2_MouseDown);
}

void Form1::Command1_Click()
{
    const std::string report = colour::separate(*ui.Picture2, m_planes, *ui.Picture3, *ui.Picture4,
                                                *ui.Picture5, *ui.Picture1);
    MessageBox::show(this, QString::fromStdString(report));
}

void Form1::Command1_MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, float x, float y)
{
    showHelpTip(*ui.Command1, QStringLiteral("R,G,B,and Reverse Pictures are drawn"), x, y);
}

void Form1::Command2_Click()
{
    OpenFileDialog dialog(this);
    if (!dialog.ShowOpen())
        return;
    const picture::Loaded loaded = picture::load(dialog.filename(), ui.Picture2->contentsRect().size());
    if (!loaded.error.isEmpty()) {
        MessageBox::warn(this, loaded.error);
        return;
    }
    ui.Picture2->setPicture(loaded.picture);
    for (PictureBox *box : {ui.Picture1, ui.Picture3, ui.Picture4, ui.Picture5, ui.Picture6})
        box->Cls();
    ui.Label1->setCaption(QStringLiteral("R"));
    ui.Label2->setCaption(QStringLiteral("G"));
    ui.Label3->setCaption(QStringLiteral("B"));
}

void Form1::Command2_MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, float x, float y)
{
    showHelpTip(*ui.Command2, QStringLiteral("Choose a picture, and it appears at the left box."), x, y);
}

void Form1::Command4_Click()
{
    QCoreApplication::exit(0);
}

void Form1::Command5_Click()
{
    const colour::Percentages percent{[this] { return ui.HScroll1->value(); },
                                      [this] { return ui.HScroll2->value(); },
                                      [this] { return ui.HScroll3->value(); }};
    const std::string report = colour::compose(*ui.Picture2, *ui.Picture6, m_planes, percent);
    MessageBox::show(this, QString::fromStdString(report));
}

void Form1::HScroll1_Change()
{
    ui.Label6->setCaption(QString::number(ui.HScroll1->value()));
}

void Form1::HScroll2_Change()
{
    ui.Label7->setCaption(QString::number(ui.HScroll2->value()));
}

void Form1::HScroll3_Change()
{
    ui.Label8->setCaption(QString::number(ui.HScroll3->value()));
}

void Form1::Picture2_MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, float x, float y)
{
    const colour::ProbeTexts texts = colour::probe(m_planes, x, y);
    ui.Label1->setCaption(QString::fromStdString(texts.red));
    ui.Label2->setCaption(QString::fromStdString(texts.green));
    ui.Label3->setCaption(QString::fromStdString(texts.blue));
}

// The tip sits against the button's right edge, level with its top, and shows
// only while the pointer is strictly inside the button's upper-left quarter.
void Form1::showHelpTip(const CommandButton &button, const QString &text, float x, float y)
{
    ui.Text1->setLeft(button.Left() + button.Width());
    ui.Text1->setTop(button.Top());
    ui.Text1->setText(text);
    const bool inQuarter = x > 0.0f && x < button.Width() / 2.0f && y > 0.0f && y < button.Height() / 2.0f;
    ui.Text1->setVisible(inQuarter);
}
