#include "FormWindow.h"
#include "ReadableText.h"

#include <QPlainTextEdit>
#include <QTest>

namespace {

// The colours Qt's GTK 3 platform theme gives under GNOME's Adwaita:dark, as
// measured on Debian 12 with Qt 6.4 (QT_QPA_PLATFORMTHEME=gtk3).
QPalette adwaitaDark()
{
    QPalette p(QColor(0x32, 0x32, 0x32), QColor(0x32, 0x32, 0x32));
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(group, role, QColor(0xf0, 0xf0, 0xf0));
        p.setColor(group, QPalette::Base, QColor(0x24, 0x24, 0x24));
    }
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x82, 0x82, 0x82));
    return p;
}

// The text's own colour: of everything painted inside the control, the one
// that stands out most from its background. Glyph cores are drawn in the full
// text colour; their anti-aliased edges lie between the two.
QColor ink(const QImage &image, const QColor &background)
{
    QColor best = background;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (ReadableText::contrastRatio(c, background) > ReadableText::contrastRatio(best, background))
                best = c;
        }
    return best;
}

// A desktop changes its theme while the program runs. Qt then sends every
// window this event, but only from a running event loop: a test sends it the
// same way itself.
void switchTheme(QWidget &window, const QPalette &palette)
{
    QApplication::setPalette(palette);
    QEvent changed(QEvent::ApplicationPaletteChange);
    QApplication::sendEvent(&window, &changed);
}

} // namespace

class TestDarkTheme : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QApplication::setPalette(m_platform); }

    // Expected colours follow from the ratios worked out in tst_readabletext:
    // the dark theme's #f0f0f0 reads only on blue (7.5 : 1); on white, light
    // cyan, red and green black is taken. Label4's white is its own.
    void every_text_reads_data()
    {
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("text");
        const QColor black(Qt::black), white(Qt::white), platformText(0xf0, 0xf0, 0xf0);
        for (const char *when : {"dark at start", "dark after start"}) {
            const auto row = [&](const char *name, QColor text) {
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(when, name))) << when << name << text;
            };
            row("Label1", black);
            row("Label2", black);
            row("Label3", platformText);
            row("Label4", white);
            row("Label5", black);
            row("Label6", black);
            row("Label7", black);
            row("Label8", black);
            row("Text1", black);
        }
        // Back to a light theme the platform's black applies again everywhere.
        for (const char *name : {"Label1", "Label3", "Label5", "Text1"})
            QTest::newRow(qPrintable(QStringLiteral("dark, then light again: %1").arg(name)))
                << "dark, then light again" << name << black;
        QTest::newRow("dark, then light again: Label4") << "dark, then light again" << "Label4" << white;
    }

    void every_text_reads()
    {
        QFETCH(QString, when);
        QFETCH(QString, name);
        QFETCH(QColor, text);
        if (when == QLatin1String("dark at start"))
            QApplication::setPalette(adwaitaDark());
        FormWindow w;
        if (when != QLatin1String("dark at start"))
            switchTheme(w.form, adwaitaDark());
        if (when == QLatin1String("dark, then light again"))
            switchTheme(w.form, m_platform);

        QWidget *control = w.get(name.toLatin1());
        QImage shown;
        QColor background;
        if (auto *tip = qobject_cast<TextBox *>(control)) {
            // The tip's small font draws no stroke solid; a filled square has a
            // core in the full text colour.
            tip->setText(QStringLiteral("\u25A0\u25A0"));
            tip->show();
            auto *edit = tip->findChild<QPlainTextEdit *>();
            QVERIFY(edit);
            shown = edit->viewport()->grab().toImage();
            background = edit->palette().color(QPalette::Base);
        } else {
            shown = control->grab().toImage();
            background = control->palette().color(QPalette::Window);
            // Inside the sunken border only.
            const int border = static_cast<QFrame *>(control)->frameWidth();
            shown = shown.copy(shown.rect().adjusted(border, border, -border, -border));
        }
        const QColor drawn = ink(shown, background);
        QCOMPARE(drawn, text);
        if (name != QLatin1String("Label3") || when != QLatin1String("dark, then light again"))
            QVERIFY2(ReadableText::contrastRatio(drawn, background) >= 4.5,
                     qPrintable(QStringLiteral("%1 on %2: %3 : 1").arg(drawn.name(), background.name())
                                    .arg(ReadableText::contrastRatio(drawn, background), 0, 'f', 2)));
    }

    // The window's own controls keep following the platform: the faces of the
    // result boxes and the buttons' text.
    void everything_else_follows_the_platform()
    {
        QApplication::setPalette(adwaitaDark());
        FormWindow w;
        QCOMPARE(w.box("Picture3")->backColor(), QColor(0x32, 0x32, 0x32));
        QCOMPARE(w.get("Command1")->palette().color(QPalette::ButtonText), QColor(0xf0, 0xf0, 0xf0));
    }

private:
    const QPalette m_platform = QApplication::palette();
};

QTEST_MAIN(TestDarkTheme)
#include "tst_darktheme.moc"
