#include "ApplicationSetup.h"
#include "FormWindow.h"

#include <QAccessible>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTest>

#include <algorithm>
#include <functional>

using colour::ColourValue;

namespace {

QColor colourOf(ColourValue c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// A plane value weighted by a percentage, worked in whole numbers apart from
// the code under test: the nearest integer to value × percent / 100, a half
// going to the even neighbour, then no more than 255.
int weighted(int value, int percent)
{
    const int product = value * percent;
    int whole = product / 100;
    const int rest = product % 100;
    if (rest > 50 || (rest == 50 && whole % 2 == 1))
        ++whole;
    return std::min(whole, 255);
}

using Window = FormWindow;

// Runs a check the moment a message box is about to show, before any event
// loop has run since the command that raised it.
class OnMessageShown : public QObject
{
public:
    explicit OnMessageShown(std::function<void()> check) : m_check(std::move(check)) { qApp->installEventFilter(this); }
    ~OnMessageShown() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox *>(watched))
            m_check();
        return false;
    }

private:
    std::function<void()> m_check;
};

} // namespace

class TestForm1 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }

    // Loaded at start, the picture libraries would cost every start time and
    // memory. Runs before any other test has chosen a file.
    void picture_libraries_load_on_the_first_image_input()
    {
        Window w;
        QVERIFY(!mapped(PICTURE_LIBRARY_FILE));
        QVERIFY(!mapped("/libtiff.so"));
        QTemporaryDir dir;
        const QString path = dir.filePath("small.png");
        QVERIFY(QImage(4, 3, QImage::Format_RGB32).save(path));
        QVERIFY(!w.inputImage(path).shown);
        QVERIFY(mapped(PICTURE_LIBRARY_FILE));
        QVERIFY(mapped("/libtiff.so"));
    }

    void window()
    {
        Window w;
        QCOMPARE(w.form.windowTitle(), QStringLiteral("Form1"));
        QCOMPARE(w.form.size(), QSize(600, 571));
        QCOMPARE(w.form.minimumSize(), w.form.maximumSize());
        QCOMPARE(w.form.palette().color(QPalette::Window), colourOf(0x0080FFFF));
        QVERIFY(w.form.autoFillBackground());
        QVERIFY(!w.get("Text1")->isVisible());
        QCOMPARE(QApplication::focusWidget(), w.get("Picture1"));
    }

    // Positions and sizes are the definition's twips at 15 per pixel.
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twips");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("back");
        QTest::addColumn<QColor>("fore");
        QTest::addColumn<qreal>("points");

        const QColor none;
        const QColor face = QApplication::palette().color(QPalette::Button);
        const QColor white = colourOf(0xFFFFFF);
        const QColor text = QApplication::palette().color(QPalette::ButtonText);
        const auto row = [&](const char *name, QRect twips, QString t, QColor back, QColor fore, qreal pt) {
            QTest::newRow(name) << QString::fromLatin1(name) << twips << t << back << fore << pt;
        };
        row("Picture2", {360, 720, 2775, 2295}, {}, white, none, 0);
        row("Picture1", {5520, 720, 2775, 2295}, {}, white, none, 0);
        row("Picture3", {120, 3720, 2775, 2295}, {}, face, none, 0);
        row("Picture4", {3000, 3720, 2775, 2295}, {}, face, none, 0);
        row("Picture5", {5880, 3720, 2775, 2295}, {}, face, none, 0);
        row("Picture6", {1200, 6120, 2775, 2295}, {}, face, none, 0);
        row("Command2", {3600, 360, 1335, 615}, "画像入力", none, none, 12);
        row("Command1", {3600, 1080, 1335, 615}, "三色分解", none, none, 12);
        row("Command5", {6360, 6840, 1335, 495}, "合成", none, none, 12);
        row("Command4", {6360, 7440, 1335, 495}, "終了", none, none, 12);
        row("HScroll1", {4200, 6480, 1095, 255}, {}, none, none, 0);
        row("HScroll2", {4200, 6960, 1095, 255}, {}, none, none, 0);
        row("HScroll3", {4200, 7440, 1095, 255}, {}, none, none, 0);
        row("Label6", {5520, 6480, 615, 255}, "100", white, text, 12);
        row("Label7", {5520, 6960, 615, 255}, "100", white, text, 12);
        row("Label8", {5520, 7440, 615, 255}, "100", white, text, 12);
        row("Label5", {960, 240, 1335, 465}, "原画像", white, text, 20.25);
        row("Label4", {6000, 240, 1755, 465}, "反転画像", colourOf(0x404040), white, 20.25);
        row("Label1", {1440, 3240, 345, 465}, "R", colourOf(0x0000FF), text, 20.25);
        row("Label2", {4200, 3240, 360, 465}, "G", colourOf(0x00FF00), text, 20.25);
        row("Label3", {6960, 3240, 345, 465}, "B", colourOf(0xFF0000), text, 20.25);
        row("Text1", {4560, 1920, 855, 855}, "Text1", colourOf(0xFFFFC0), none, 0);
    }

    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QRect, twips);
        QFETCH(QString, text);
        QFETCH(QColor, back);
        QFETCH(QColor, fore);
        QFETCH(qreal, points);
        Window w;
        QWidget *widget = w.get(name.toLatin1());
        QVERIFY(widget);
        const QRect stored(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15);
        // A self-sizing label keeps only its stored place; its size is its text's.
        const auto *captioned = qobject_cast<CaptionLabel *>(widget);
        if (captioned && captioned->autoSize())
            QCOMPARE(widget->pos(), stored.topLeft());
        else
            QCOMPARE(widget->geometry(), stored);

        if (auto *box = qobject_cast<PictureBox *>(widget)) {
            QCOMPARE(box->backColor(), back);
            QCOMPARE(box->frameWidth(), 2);
            QCOMPARE(box->ScaleWidth(), 181.0f);
            QCOMPARE(box->ScaleHeight(), 149.0f);
        } else if (auto *label = qobject_cast<QLabel *>(widget)) {
            QCOMPARE(label->text(), text);
            QVERIFY(label->autoFillBackground());
            QCOMPARE(label->palette().color(QPalette::Window), back);
            QCOMPARE(label->palette().color(QPalette::WindowText), fore);
            QCOMPARE(label->frameShadow(), QFrame::Sunken);
        } else if (auto *button = qobject_cast<QPushButton *>(widget)) {
            QCOMPARE(button->text(), text);
        } else if (auto *textBox = qobject_cast<TextBox *>(widget)) {
            QCOMPARE(textBox->toPlainText(), text);
            // Its editor is made when it first shows, and then holds what the
            // box held.
            QVERIFY(!textBox->findChild<QPlainTextEdit *>());
            textBox->show();
            auto *edit = textBox->findChild<QPlainTextEdit *>();
            QVERIFY(edit);
            QCOMPARE(edit->geometry(), textBox->rect());
            QCOMPARE(edit->toPlainText(), text);
            QCOMPARE(edit->palette().color(QPalette::Base), back);
            QCOMPARE(edit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
            QVERIFY(!edit->isReadOnly());
        } else if (auto *bar = qobject_cast<QScrollBar *>(widget)) {
            QCOMPARE(bar->orientation(), Qt::Horizontal);
            QCOMPARE(bar->minimum(), 0);
            QCOMPARE(bar->maximum(), 500);
            QCOMPARE(bar->value(), 100);
            QCOMPARE(bar->singleStep(), 1);
            QCOMPARE(bar->pageStep(), 1);
        }
        if (points > 0) {
            QCOMPARE(widget->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
            QVERIFY(widget->font().bold());
            QCOMPARE(widget->font().pointSizeF(), points);
            QCOMPARE(QFontInfo(widget->font()).family(), QStringLiteral("IPAPGothic"));
        }
    }

    // The labels that size themselves to their text have that size from the
    // start, so the channel labels keep one size when image input writes the
    // same letters again.
    void self_sizing_labels_fit_their_text_at_start()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("small.png");
        QImage small(40, 30, QImage::Format_RGB32);
        small.fill(Qt::gray);
        QVERIFY(small.save(path));

        Window w;
        const QList<const char *> names{"Label1", "Label2", "Label3", "Label4", "Label5"};
        QList<QSize> atStart;
        for (const char *name : names) {
            CaptionLabel *label = w.label(name);
            QVERIFY2(label->autoSize(), name);
            const QFontMetrics metrics(label->font());
            const int border = 2 * label->frameWidth();
            QCOMPARE(label->size(), QSize(metrics.horizontalAdvance(label->text()) + border, metrics.height() + border));
            atStart << label->size();
        }
        QVERIFY(!w.inputImage(path).shown);
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(w.label(names[i])->size(), atStart[i]);
    }

    void help_tip_lies_above_the_pictures()
    {
        Window w;
        const QObjectList &children = w.form.children();
        QVERIFY(children.indexOf(w.get("Text1")) > children.indexOf(w.get("Picture1")));
    }

    void focus_order()
    {
        Window w;
        const QStringList expected{"Picture1", "Picture2", "Picture3", "Command1", "Picture4",
                                   "Picture5", "Command2", "Command4", "Text1", "Picture6",
                                   "HScroll1", "HScroll2", "HScroll3", "Command5"};
        QStringList chain;
        QWidget *at = w.get("Picture1");
        do {
            if (at->focusPolicy() & Qt::TabFocus)
                chain << at->objectName();
            at = at->nextInFocusChain();
        } while (at != w.get("Picture1"));
        QCOMPARE(chain, expected);

        // Tab skips the hidden tip.
        w.get("Command4")->setFocus();
        QTest::keyClick(&w.form, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.get("Picture6"));
    }

    void scroll_bar_labels_data()
    {
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("red to the left end") << "HScroll1" << "Label6" << int(Qt::Key_Home) << 0 << "0";
        QTest::newRow("green to the right end") << "HScroll2" << "Label7" << int(Qt::Key_End) << 500 << "500";
        QTest::newRow("blue one step right") << "HScroll3" << "Label8" << int(Qt::Key_Right) << 101 << "101";
        QTest::newRow("blue one step left") << "HScroll3" << "Label8" << int(Qt::Key_Left) << 99 << "99";
    }

    void scroll_bar_labels()
    {
        QFETCH(QString, bar);
        QFETCH(QString, label);
        QFETCH(int, key);
        QFETCH(int, value);
        QFETCH(QString, text);
        Window w;
        auto *scroll = w.get<QScrollBar>(bar.toLatin1());
        QVERIFY(scroll->focusPolicy() & Qt::TabFocus);
        scroll->setFocus();
        QTest::keyClick(scroll, Qt::Key(key));
        QCOMPARE(scroll->value(), value);
        QCOMPARE(w.label(label.toLatin1())->text(), text);
    }

    void dragging_changes_the_label_on_release()
    {
        Window w;
        auto *scroll = w.get<QScrollBar>("HScroll1");
        QSignalSpy changes(scroll, &QScrollBar::valueChanged);
        scroll->setSliderDown(true);
        scroll->setSliderPosition(300);
        QCOMPARE(w.label("Label6")->text(), QStringLiteral("100"));
        scroll->setSliderDown(false);
        QCOMPARE(w.label("Label6")->text(), QStringLiteral("300"));
        QCOMPARE(changes.count(), 1);
    }

    // Every box follows the source pixel by pixel, and the planes hold it.
    void separation_of_the_built_in_picture()
    {
        Window w;
        const FormWindow::Message message = w.click("Command1");
        QVERIFY(message.shown);
        QCOMPARE(message.text, QStringLiteral("Complete !"));
        QCOMPARE(message.icon, QMessageBox::NoIcon);
        QCOMPARE(message.title, QStringLiteral("RGB Separation"));

        const QImage source = w.box("Picture2")->image();
        const QImage red = w.box("Picture3")->image(), green = w.box("Picture4")->image(),
                     blue = w.box("Picture5")->image(), inverted = w.box("Picture1")->image();
        const colour::ChannelPlanes &planes = w.form.planes();
        int distinct = 0;
        for (int x = 0; x < 181; ++x) {
            for (int y = 0; y < 149; ++y) {
                const QRgb s = source.pixel(x, y);
                const bool same = planes.RedPlane.value(x, y) == qRed(s) && planes.GreenPlane.value(x, y) == qGreen(s)
                                  && planes.BluePlane.value(x, y) == qBlue(s) && red.pixel(x, y) == qRgb(qRed(s), 0, 0)
                                  && green.pixel(x, y) == qRgb(0, qGreen(s), 0) && blue.pixel(x, y) == qRgb(0, 0, qBlue(s))
                                  && inverted.pixel(x, y) == qRgb(255 - qRed(s), 255 - qGreen(s), 255 - qBlue(s));
                if (!same)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
                distinct += s != source.pixel(0, 0);
            }
        }
        QVERIFY(distinct > 1000);  // the built-in picture, not a blank box
        QVERIFY(planes.RedPlane.isEmpty(181, 0));
        QVERIFY(planes.RedPlane.isEmpty(0, 149));
    }

    // A command's last painted pixels are on screen, in the window's backing
    // store, by the time its "Complete !" shows, with no event loop between.
    void painted_pixels_are_on_screen_when_complete_shows_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("painted");
        QTest::newRow("separation") << "Command1" << QStringList{"Picture3", "Picture4", "Picture5", "Picture1"};
        QTest::newRow("composition") << "Command5" << QStringList{"Picture6"};
    }

    void painted_pixels_are_on_screen_when_complete_shows()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, painted);
        Window w;
        if (button == QLatin1String("Command5"))
            w.separate();
        QStringList notShown;
        int checks = 0;
        OnMessageShown check([&] {
            ++checks;
            for (const QString &name : painted) {
                PictureBox *box = w.box(name.toLatin1());
                const QRect area(box->mapTo(&w.form, box->contentsRect().topLeft()), box->contentsRect().size());
                const QImage screen = w.form.screen()->grabWindow(w.form.winId(), area.x(), area.y(), area.width(),
                                                                  area.height()).toImage().convertToFormat(QImage::Format_RGB32);
                if (screen != box->image())
                    notShown << name;
            }
        });
        QCOMPARE(w.click(button.toLatin1()).text, QStringLiteral("Complete !"));
        QCOMPARE(checks, 1);
        QVERIFY2(notShown.isEmpty(), qPrintable(notShown.join(", ") + " not on screen"));
    }

    void probe_data()
    {
        QTest::addColumn<bool>("separated");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("before separation") << false << int(Qt::LeftButton) << 0;
        QTest::newRow("left button") << true << int(Qt::LeftButton) << 0;
        QTest::newRow("right button with shift") << true << int(Qt::RightButton) << int(Qt::ShiftModifier);
        QTest::newRow("middle button with control") << true << int(Qt::MiddleButton) << int(Qt::ControlModifier);
    }

    void probe()
    {
        QFETCH(bool, separated);
        QFETCH(int, button);
        QFETCH(int, modifiers);
        Window w;
        if (separated)
            w.separate();
        const QPoint pixel(93, 83);
        // A right press also opens the box's menu, after the probe.
        if (button == Qt::RightButton)
            QVERIFY(w.pressForMenu(w.box("Picture2"), pixel + QPoint(2, 2), {}, Qt::KeyboardModifiers(modifiers)));
        else
            w.clickAt(w.box("Picture2"), pixel + QPoint(2, 2), Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers));

        const QRgb shown = w.box("Picture2")->image().pixel(pixel);
        const QStringList expected = separated ? QStringList{QString::number(qRed(shown)), QString::number(qGreen(shown)),
                                                             QString::number(qBlue(shown))}
                                               : QStringList{"", "", ""};
        const QList<CaptionLabel *> labels{w.label("Label1"), w.label("Label2"), w.label("Label3")};
        const QList<QPoint> places{{96, 216}, {280, 216}, {464, 216}};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(labels[i]->text(), expected[i]);
            QCOMPARE(labels[i]->pos(), places[i]);
            const int border = 2 * labels[i]->frameWidth();
            const QSize size = expected[i].isEmpty()
                                   ? QSize(border, border)
                                   : QSize(labels[i]->fontMetrics().horizontalAdvance(expected[i]) + border,
                                           labels[i]->fontMetrics().height() + border);
            QCOMPARE(labels[i]->size(), size);
        }
    }

    void composition_data()
    {
        QTest::addColumn<bool>("separated");
        QTest::addColumn<QList<int>>("percent");
        QTest::newRow("before separation: black") << false << QList<int>{100, 100, 100};
        QTest::newRow("100 % each reproduces the source") << true << QList<int>{100, 100, 100};
        QTest::newRow("no red") << true << QList<int>{0, 100, 100};
        QTest::newRow("150, 80 and 420 %") << true << QList<int>{150, 80, 420};
    }

    void composition()
    {
        QFETCH(bool, separated);
        QFETCH(QList<int>, percent);
        Window w;
        if (separated)
            w.separate();
        for (int i = 0; i < 3; ++i)
            w.get<QScrollBar>(QByteArray("HScroll") + char('1' + i))->setValue(percent[i]);
        w.compose();

        const QImage source = w.box("Picture2")->image();
        const QImage composed = w.box("Picture6")->image();
        int halves = 0;  // pixels where rounding halves to even decides
        for (int x = 0; x < 181; ++x) {
            for (int y = 0; y < 149; ++y) {
                const QRgb s = separated ? source.pixel(x, y) : qRgb(0, 0, 0);
                const QRgb expected = qRgb(weighted(qRed(s), percent[0]), weighted(qGreen(s), percent[1]),
                                           weighted(qBlue(s), percent[2]));
                if (composed.pixel(x, y) != expected)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, want %4")
                                         .arg(x).arg(y).arg(composed.pixel(x, y), 0, 16).arg(expected, 0, 16)));
                halves += qRed(s) * percent[0] % 100 == 50;
            }
        }
        if (percent[0] == 150)
            QVERIFY(halves > 100);  // the picture tries the rounding, not only the scaling
        if (percent == QList<int>{100, 100, 100} && separated)
            QCOMPARE(composed, source);
    }

    // A picture that takes long to open leaves the window answering: the
    // pointer shows busy, the commands act on the picture still shown, and
    // the new one arrives later as image input does.
    void the_window_answers_while_a_picture_opens()
    {
        QTemporaryDir dir;
        // Noise, progressive: decoded whole to give its corner, as a large
        // photo in several scans is, it takes a good part of a second.
        const QString slow = dir.filePath("slow.jpg");
        QProcess convert;
        convert.start(QStringLiteral("convert"), {"-size", "4000x3000", "xc:", "+noise", "Random", "-interlace", "JPEG",
                                                  "-quality", "95", slow});
        QVERIFY(convert.waitForFinished(60000) && convert.exitCode() == 0);

        Window w;
        w.separate();
        const QImage builtIn = w.box("Picture2")->image();
        w.form.inputFile(slow);
        QVERIFY(w.form.busy());
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        // A press reads the planes of the picture shown, and a separation
        // separates it again, while the other picture is read.
        w.clickAt(w.box("Picture2"), QPoint(12, 12));
        QCOMPARE(w.label("Label1")->text(), QString::number(qRed(builtIn.pixel(12, 12))));
        w.separate();
        QCOMPARE(w.box("Picture2")->image(), builtIn);
        QVERIFY2(w.form.busy(), "the picture opened before the window was tried: make it slower");

        QTRY_VERIFY_WITH_TIMEOUT(!w.form.busy(), 30000);
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(w.box("Picture2")->image() != builtIn);
        QCOMPARE(w.label("Label1")->text(), QStringLiteral("R"));
    }

    // A smaller picture leaves white margins; the boxes clear, the labels
    // reset, and the planes keep the last separation until the next one.
    void image_input()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("small.png");
        QImage small(40, 30, QImage::Format_RGB32);
        small.fill(QColor(86, 52, 18));
        QVERIFY(small.save(path));

        Window w;
        w.separate();
        w.compose();
        w.clickAt(w.box("Picture2"), QPoint(12, 12));
        const QString probedBefore = w.label("Label1")->text();
        QVERIFY(probedBefore != QStringLiteral("R"));
        const QImage builtIn = w.box("Picture2")->image();
        const int redBefore = w.form.planes().RedPlane.value(100, 100);

        QVERIFY(!w.inputImage(path).shown);
        const QImage shown = w.box("Picture2")->image();
        QCOMPARE(shown.pixel(39, 29), qRgb(86, 52, 18));
        QCOMPARE(shown.pixel(40, 29), qRgb(255, 255, 255));
        QCOMPARE(shown.pixel(180, 148), qRgb(255, 255, 255));
        // Every result box was painted above and shows only its background now.
        for (const char *name : {"Picture1", "Picture3", "Picture4", "Picture5", "Picture6"}) {
            QImage blank(181, 149, QImage::Format_RGB32);
            blank.fill(w.box(name)->backColor());
            QVERIFY2(w.box(name)->image() == blank, name);
        }
        QCOMPARE(w.label("Label1")->text(), QStringLiteral("R"));
        QCOMPARE(w.label("Label2")->text(), QStringLiteral("G"));
        QCOMPARE(w.label("Label3")->text(), QStringLiteral("B"));

        // The planes still hold the built-in picture.
        QCOMPARE(w.form.planes().RedPlane.value(100, 100), redBefore);
        w.clickAt(w.box("Picture2"), QPoint(12, 12));
        QCOMPARE(w.label("Label1")->text(), probedBefore);
        w.compose();
        QCOMPARE(w.box("Picture6")->image(), builtIn);

        // The next separation reads the margins as white.
        w.separate();
        QCOMPARE(w.form.planes().RedPlane.value(100, 100), 255);
        QCOMPARE(w.form.planes().BluePlane.value(10, 10), 18);

        // The same file again gives the same screen.
        QVERIFY(!w.inputImage(path).shown);
        QCOMPARE(w.box("Picture2")->image(), shown);
    }

    // With every box painted and a probed pixel in the labels, so that a
    // reset of any of them would show.
    void cancelled_image_input_changes_nothing()
    {
        Window w;
        w.separate();
        w.compose();
        w.clickAt(w.box("Picture2"), QPoint(40, 30));
        const QList<const char *> boxes{"Picture1", "Picture2", "Picture3", "Picture4", "Picture5", "Picture6"};
        const QList<const char *> labels{"Label1", "Label2", "Label3"};
        QList<QImage> images;
        for (const char *name : boxes)
            images << w.box(name)->image();
        QStringList texts;
        for (const char *name : labels)
            texts << w.label(name)->text();
        QVERIFY2(texts != (QStringList{"R", "G", "B"}), "the probe did not write the labels");

        QVERIFY(!w.inputImage(QString()).shown);
        for (int i = 0; i < boxes.size(); ++i)
            QVERIFY2(w.box(boxes[i])->image() == images[i], boxes[i]);
        for (int i = 0; i < labels.size(); ++i)
            QCOMPARE(w.label(labels[i])->text(), texts[i]);
    }

    void help_tip_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<bool>("visible");

        // Command1 and Command2 are 1335 x 615 twips: halves 667.5 and 307.5.
        for (const char *button : {"Command1", "Command2"}) {
            const QString b = QString::fromLatin1(button);
            QTest::newRow(qPrintable(b + ": upper-left quarter")) << b << 15.0f << 15.0f << true;
            QTest::newRow(qPrintable(b + ": just inside both halves")) << b << 667.4f << 307.4f << true;
            QTest::newRow(qPrintable(b + ": x = 0")) << b << 0.0f << 15.0f << false;
            QTest::newRow(qPrintable(b + ": y = 0")) << b << 15.0f << 0.0f << false;
            QTest::newRow(qPrintable(b + ": x = Width / 2")) << b << 667.5f << 15.0f << false;
            QTest::newRow(qPrintable(b + ": y = Height / 2")) << b << 15.0f << 307.5f << false;
            QTest::newRow(qPrintable(b + ": right half")) << b << 900.0f << 15.0f << false;
            QTest::newRow(qPrintable(b + ": lower half")) << b << 15.0f << 450.0f << false;
        }
    }

    void help_tip()
    {
        QFETCH(QString, button);
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(bool, visible);
        Window w;
        auto *tip = w.get<TextBox>("Text1");
        tip->show();  // so that hiding shows too
        emit w.get<CommandButton>(button.toLatin1())->MouseMove(Qt::NoButton, Qt::NoModifier, x, y);

        const bool first = button == QLatin1String("Command1");
        QCOMPARE(tip->pos(), QPoint(4935 / 15, (first ? 1080 : 360) / 15));
        QCOMPARE(tip->toPlainText(), first ? QStringLiteral("R,G,B,and Reverse Pictures are drawn")
                                           : QStringLiteral("Choose a picture, and it appears at the left box."));
        QCOMPARE(tip->isVisible(), visible);
    }

    // The tip as drawn: the words it shows are whole, on one line each and
    // inside the box, in a font no smaller than 7 pt, and nothing else is
    // drawn in it (no scroll bar, no word cut at an edge). The first help
    // text shows whole; the second as far as it fits, from its start.
    void help_tip_is_readable_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("wordsShown");
        QTest::newRow("R,G,B,and Reverse Pictures are drawn") << "Command1" << 5;
        QTest::newRow("Choose a picture, and it appears at the left box.") << "Command2" << 9;
    }

    void help_tip_is_readable()
    {
        QFETCH(QString, button);
        QFETCH(int, wordsShown);
        Window w;
        // Not where another test leaves the pointer: a move to it would be no move.
        QTest::mouseMove(w.get(button.toLatin1()), QPoint(6, 6));
        QTRY_VERIFY(w.get("Text1")->isVisible());
        // The editor that draws the box, made as the box showed.
        auto *tip = w.get("Text1")->findChild<QPlainTextEdit *>();
        QVERIFY(tip);
        const QString text = QString::fromUtf8(QTest::currentDataTag());
        QCOMPARE(tip->toPlainText(), text);
        const QFontInfo font(tip->font());
        QVERIFY2(font.pointSizeF() >= 7.0, qPrintable(QStringLiteral("%1 pt").arg(font.pointSizeF())));

        const QImage shot = tip->grab().toImage();
        const QRect area = tip->viewport()->geometry();
        QVERIFY(tip->rect().adjusted(1, 1, -1, -1).contains(area));
        const auto at = [tip](int position) {
            QTextCursor cursor(tip->document());
            cursor.setPosition(position);
            return tip->cursorRect(cursor).translated(tip->viewport()->pos());
        };
        // Each word's glyphs where the layout puts its line and its start.
        const QFontMetrics metrics(tip->font());
        const QStringList words = text.split(QLatin1Char(' '));
        QList<QRect> shown;
        qsizetype start = 0;
        for (const QString &word : words) {
            const QRect first = at(int(start)), last = at(int(start + word.size()));
            QVERIFY2(first.top() == last.top(), qPrintable(word + " is split across lines"));
            const QRect drawn = metrics.tightBoundingRect(word).translated(first.left(), first.top() + metrics.ascent());
            if (area.contains(drawn)) {
                QVERIFY2(shown.size() == words.indexOf(word), qPrintable(word + " shows after a hidden word"));
                shown << drawn;
            }
            start += word.size() + 1;
        }
        QCOMPARE(shown.size(), wordsShown);

        // Ink, pixels well away from the box's light cyan, lies only on the
        // words shown, and each of them has some.
        const QRgb base = qRgb(192, 255, 255);
        QList<int> inkPerWord(shown.size(), 0);
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = shot.pixel(x, y);
                if (qAbs(qRed(p) - qRed(base)) + qAbs(qGreen(p) - qGreen(base)) + qAbs(qBlue(p) - qBlue(base)) <= 120)
                    continue;
                bool onAWord = false;
                for (int i = 0; i < shown.size(); ++i) {
                    if (shown[i].adjusted(-1, -1, 1, 1).contains(x, y)) {
                        ++inkPerWord[i];
                        onAWord = true;
                    }
                }
                if (!onAWord)
                    QFAIL(qPrintable(QStringLiteral("ink beside the words shown at %1,%2").arg(x).arg(y)));
            }
        }
        for (int i = 0; i < shown.size(); ++i)
            QVERIFY2(inkPerWord[i] > 3, qPrintable(words.at(i) + " is not drawn"));
    }

    // Real pointer moves without a pressed button reach the tip; other buttons
    // and commands leave it as it is.
    void help_tip_follows_the_pointer()
    {
        Window w;
        auto *tip = w.get<TextBox>("Text1");
        QTest::mouseMove(w.get("Command2"), QPoint(10, 10));
        QTRY_VERIFY(tip->isVisible());
        QCOMPARE(tip->pos(), QPoint(329, 24));

        QTest::mouseMove(w.get("Command4"), QPoint(60, 25));
        QTest::mouseMove(w.get("Command5"), QPoint(10, 10));
        QVERIFY(tip->isVisible());
        QCOMPARE(tip->pos(), QPoint(329, 24));

        QTest::mouseMove(w.get("Command1"), QPoint(10, 10));
        QTRY_COMPARE(tip->pos(), QPoint(329, 72));
        QVERIFY(tip->isVisible());
        w.separate();  // clicked in its lower-right quarter, yet the run leaves the tip alone
        QVERIFY(tip->isVisible());
        QCOMPARE(tip->toPlainText(), QStringLiteral("R,G,B,and Reverse Pictures are drawn"));

    }

    // Once shown the tip is an ordinary text box: a click puts the cursor in
    // it, typing stays until the next move over a button writes the help text
    // again, and Tab goes on through the window both ways.
    void help_tip_takes_typing()
    {
        Window w;
        auto *tip = w.get<TextBox>("Text1");
        // Not where another test leaves the pointer: a move to it would be no move.
        QTest::mouseMove(w.get("Command1"), QPoint(8, 7));
        QTRY_VERIFY(tip->isVisible());
        w.clickAt(tip, QPoint(tip->width() / 2, tip->height() / 2));
        QTRY_VERIFY(tip->isAncestorOf(QApplication::focusWidget()));
        QWidget *typing = QApplication::focusWidget();
        QTest::keyClicks(typing, "typed");
        QVERIFY(tip->toPlainText().contains("typed"));

        QTest::keyClick(typing, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.get("Picture6"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), typing);
        QTest::keyClick(typing, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), w.get("Command4"));
        QVERIFY(tip->toPlainText().contains("typed"));

        emit w.get<CommandButton>("Command1")->MouseMove(Qt::NoButton, Qt::NoModifier, 15.0f, 15.0f);
        QCOMPARE(tip->toPlainText(), QStringLiteral("R,G,B,and Reverse Pictures are drawn"));
    }

    // A screen reader finds the tip as text named for what it is, hidden at
    // start, and the same in the editor it lands in once the tip shows.
    void help_tip_reads_as_text()
    {
        Window w;
        auto *tip = w.get<TextBox>("Text1");
        QAccessibleInterface *box = QAccessible::queryAccessibleInterface(tip);
        QVERIFY(box);
        QCOMPARE(box->role(), QAccessible::EditableText);
        QCOMPARE(box->text(QAccessible::Name), QStringLiteral("Help tip"));
        QVERIFY(box->state().invisible);

        QTest::mouseMove(w.get("Command2"), QPoint(10, 10));
        QTRY_VERIFY(tip->isVisible());
        QVERIFY(!box->state().invisible);
        QAccessibleInterface *edit = QAccessible::queryAccessibleInterface(tip->findChild<QPlainTextEdit *>());
        QVERIFY(edit);
        QCOMPARE(edit->role(), QAccessible::EditableText);
        QCOMPARE(edit->text(QAccessible::Name), QStringLiteral("Help tip"));
        QCOMPARE(edit->text(QAccessible::Description), QStringLiteral("Tells what the button under the pointer does."));
        QVERIFY(edit->textInterface());
        QCOMPARE(edit->textInterface()->text(0, edit->textInterface()->characterCount()),
                 QStringLiteral("Choose a picture, and it appears at the left box."));
    }

    void exit_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("終了") << true;
        QTest::newRow("closing the window") << false;
    }

    void exit()
    {
        QFETCH(bool, byButton);
        Window w;
        QTimer::singleShot(0, &w.form, [&] {
            if (byButton)
                w.get<QPushButton>("Command4")->click();
            else
                w.form.close();
        });
        QCOMPARE(QApplication::exec(), 0);
    }
};

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
