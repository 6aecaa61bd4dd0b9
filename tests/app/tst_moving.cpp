// Moving the part of a picture larger than the source box that the box
// shows: the wheel, Shift+wheel, a horizontal wheel, a touchpad and the keys,
// over pictures whose pixels spell out their own position, so that the 181 x
// 149 pixels shown tell exactly where the part lies.
#include "ApplicationSetup.h"
#include "FormWindow.h"
#include "PictureFiles.h"

#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QWheelEvent>

using Window = FormWindow;

namespace {

const QSize Area(181, 149);
const QSize Large(600, 400);
const QSize Small(120, 100);

// What the box shows of a picture of that size with its part at `at`.
QImage shownAt(QSize whole, QPoint at)
{
    QImage want(Area, QImage::Format_RGB32);
    for (int y = 0; y < Area.height(); ++y)
        for (int x = 0; x < Area.width(); ++x)
            want.setPixel(x, y, QRect(QPoint(0, 0), whole).contains(at + QPoint(x, y)) ? spelled(at.x() + x, at.y() + y)
                                                                                     : qRgb(255, 255, 255));
    return want;
}

QString described(QSize whole, QPoint at)
{
    const QSize part = Area.boundedTo(whole);
    return QStringLiteral("1:1, x %1\u2013%2, y %3\u2013%4 of %5 \u00D7 %6")
        .arg(at.x())
        .arg(at.x() + part.width() - 1)
        .arg(at.y())
        .arg(at.y() + part.height() - 1)
        .arg(whole.width())
        .arg(whole.height());
}

// One way to move, as a person does it over the source box:
//   "wheel DX DY"        a wheel turned by that angleDelta (120 a notch)
//   "shift-wheel DX DY"  the same with Shift held
//   "touchpad DX DY"     a swipe the platform gives in pixels
//   "KEY"                a key, with the box focused by a press
void act(Window &w, const QString &step)
{
    PictureBox *box = w.box("Picture2");
    const QStringList words = step.split(QLatin1Char(' '));
    if (words.size() == 3) {
        const QPoint delta(words[1].toInt(), words[2].toInt());
        const bool touchpad = words[0] == QLatin1String("touchpad");
        const Qt::KeyboardModifiers shift = words[0] == QLatin1String("shift-wheel") ? Qt::ShiftModifier : Qt::NoModifier;
        const QPointF at(90, 70);
        // A touchpad gives its angle too, which the pixels take the place of.
        QWheelEvent wheel(at, box->mapToGlobal(at), touchpad ? delta : QPoint(), touchpad ? delta * 2 : delta,
                          Qt::NoButton, shift, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &wheel);
    } else {
        QCOMPARE(QApplication::focusWidget(), box);
        QTest::keySequence(box, QKeySequence::fromString(step));
    }
    w.settle();
}

// A window system gives the window back its focus as a dialog goes; the
// offscreen platform does not.
void reactivate(Window &w)
{
    w.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
}

// A separation, a composition and a probe: something in every part that a
// move may clear. The press leaves the source box focused.
void fillWindow(Window &w)
{
    w.separate();
    w.compose();
    reactivate(w);
    w.clickAt(w.box("Picture2"), QPoint(5, 5));
    QVERIFY(w.label("Label1")->text() != QStringLiteral("R"));
}

} // namespace

class TestMoving : public QObject
{
    Q_OBJECT

    TempFiles m_files;

    // The picture shown in a new window, from a file or pasted.
    void show(Window &w, const QString &source)
    {
        if (source == QLatin1String("pasted")) {
            auto *data = new QMimeData;
            data->setImageData(spelledOut(Large));
            QApplication::clipboard()->setMimeData(data);
            QVERIFY(!w.answering([&] { QTest::keyClick(&w.form, Qt::Key_V, Qt::ControlModifier); }).shown);
        } else {
            QVERIFY(!w.inputImage(m_files.path(source)).shown);
        }
        reactivate(w);
    }

private slots:
    void initTestCase()
    {
        setUpApplication();
        // The desktop's lines per notch: 60 pixels a notch below.
        QApplication::setWheelScrollLines(3);
        m_files.write(QStringLiteral("large.png"), encode(spelledOut(Large), "png"));
        m_files.write(QStringLiteral("small.png"), encode(spelledOut(Small), "png"));
    }

    void move_data()
    {
        QTest::addColumn<QString>("source");      // large.png, small.png or pasted
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QPoint>("shown");        // the part's top-left after them
        QTest::addColumn<bool>("cleared");        // whether results were cleared on the way

        // 600 x 400 under a 181 x 149 box: the part goes from 0, 0 to 419, 251.
        const auto row = [](const char *name, const char *source, QStringList steps, QPoint shown, bool cleared) {
            QTest::newRow(name) << QString::fromLatin1(source) << steps << shown << cleared;
        };
        row("wheel: a notch down", "large.png", {"wheel 0 -120"}, {0, 60}, true);
        row("wheel: two notches down, one up", "large.png", {"wheel 0 -120", "wheel 0 -120", "wheel 0 120"}, {0, 60}, true);
        row("wheel: up at the top", "large.png", {"wheel 0 120"}, {0, 0}, false);
        row("wheel: five notches down stop at the bottom", "large.png", QStringList(5, "wheel 0 -120"), {0, 251}, true);
        row("wheel: a finer wheel's 7/120 of a notch, three times", "large.png", QStringList(3, "wheel 0 -7"), {0, 10}, true);
        row("wheel: 1/120 of a notch is half a pixel", "large.png", {"wheel 0 -1"}, {0, 0}, false);
        row("wheel: 1/120 of a notch, eight times", "large.png", QStringList(8, "wheel 0 -1"), {0, 4}, true);
        row("Shift+wheel: a notch down goes right", "large.png", {"shift-wheel 0 -120"}, {60, 0}, true);
        row("Shift+wheel: eight notches stop at the right", "large.png", QStringList(8, "shift-wheel 0 -120"), {419, 0}, true);
        row("horizontal wheel: a notch right, then left", "large.png", {"wheel -120 0", "wheel -120 0", "wheel 120 0"}, {60, 0}, true);
        row("horizontal wheel: left at the left edge", "large.png", {"wheel 120 0"}, {0, 0}, false);
        row("touchpad: its own pixels, down and right", "large.png", {"touchpad -25 -37"}, {25, 37}, true);
        row("Down", "large.png", {"Down"}, {0, 1}, true);
        row("Right three times, Left once", "large.png", {"Right", "Right", "Right", "Left"}, {2, 0}, true);
        row("Up and Left at the top-left", "large.png", {"Up", "Left"}, {0, 0}, false);
        row("Page Down", "large.png", {"PgDown"}, {0, 149}, true);
        row("Page Down twice stops at the bottom", "large.png", {"PgDown", "PgDown"}, {0, 251}, true);
        row("Page Down, then Page Up", "large.png", {"PgDown", "PgUp"}, {0, 0}, true);
        row("End", "large.png", {"End"}, {419, 251}, true);
        row("End, then Right and Down", "large.png", {"End", "Right", "Down"}, {419, 251}, true);
        row("End, then Left and Up", "large.png", {"End", "Left", "Up"}, {418, 250}, true);
        row("End, then Home", "large.png", {"End", "Home"}, {0, 0}, true);
        row("Ctrl+End is no move", "large.png", {"Ctrl+End"}, {0, 0}, false);
        row("pasted: a notch down", "pasted", {"wheel 0 -120"}, {0, 60}, true);
        row("pasted: End", "pasted", {"End"}, {419, 251}, true);
        row("smaller than the box: the wheel", "small.png", {"wheel 0 -120", "shift-wheel 0 -120"}, {0, 0}, false);
        row("smaller than the box: End", "small.png", {"End", "PgDown", "Right"}, {0, 0}, false);
    }

    // The box shows the picture's own pixels at the part's place, never past
    // its edges; results clear only where the part moved.
    void move()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, steps);
        QFETCH(QPoint, shown);
        QFETCH(bool, cleared);
        const QSize whole = source == QLatin1String("small.png") ? Small : Large;

        Window w;
        show(w, source);
        QCOMPARE(w.box("Picture2")->image(), shownAt(whole, QPoint(0, 0)));
        fillWindow(w);
        const Window::State before = w.state();
        for (const QString &step : steps)
            act(w, step);

        QCOMPARE(w.box("Picture2")->image(), shownAt(whole, shown));
        const Window::State after = w.state();
        QCOMPARE(after.planes, before.planes);
        if (cleared) {
            for (const char *name : {"Picture1", "Picture3", "Picture4", "Picture5", "Picture6"}) {
                QImage blank(Area, QImage::Format_RGB32);
                blank.fill(w.box(name)->backColor());
                QVERIFY2(w.box(name)->image() == blank, name);
            }
            QCOMPARE(after.labels, (QStringList{"R", "G", "B"}));
        } else {
            QVERIFY(after == before);
        }
        QVERIFY2(w.box("Picture2")->accessibleDescription().startsWith(described(whole, shown) + ". "),
                 qPrintable(w.box("Picture2")->accessibleDescription()));
        QVERIFY2(w.box("Picture2")->toolTip().startsWith(described(whole, shown) + "\n"),
                 qPrintable(w.box("Picture2")->toolTip()));
    }

    // Everything but the source box as image input leaves it, the scroll
    // bars and the planes included: a move, and input of the same picture
    // again, from the same window.
    void a_move_clears_as_image_input_does()
    {
        const QString path = m_files.path(QStringLiteral("large.png"));
        Window::State state[2];
        for (const bool moved : {false, true}) {
            Window w;
            QVERIFY(!w.inputImage(path).shown);
            w.get<QScrollBar>("HScroll2")->setValue(250);
            fillWindow(w);
            if (moved) {
                act(w, QStringLiteral("wheel 0 -120"));
                QCOMPARE(w.box("Picture2")->image(), shownAt(Large, QPoint(0, 60)));
            } else {
                QVERIFY(!w.inputImage(path).shown);
            }
            QCOMPARE(w.get<QScrollBar>("HScroll2")->value(), 250);
            QCOMPARE(w.label("Label7")->text(), QStringLiteral("250"));
            state[moved] = w.state();
            state[moved].boxes.removeAt(1);  // Picture2
        }
        QVERIFY(state[true] == state[false]);
    }

    // Separated after a move, the planes hold the part shown, and a press
    // reads that part's values: at 10, 20 in the box after End, the
    // picture's pixel 429, 271.
    void the_probe_reads_the_part_shown()
    {
        Window w;
        show(w, QStringLiteral("large.png"));
        w.clickAt(w.box("Picture2"), QPoint(60, 60));
        act(w, QStringLiteral("End"));
        w.separate();
        w.clickAt(w.box("Picture2"), w.box("Picture2")->contentsRect().topLeft() + QPoint(10, 20));
        QCOMPARE(w.label("Label1")->text(), QStringLiteral("173"));  // 429 - 256
        QCOMPARE(w.label("Label2")->text(), QStringLiteral("15"));   // 271 - 256
        QCOMPARE(w.label("Label3")->text(), QStringLiteral("17"));   // squares 1 across and 1 down
    }

    void a_file_no_longer_readable_data()
    {
        QTest::addColumn<QByteArray>("replacement");  // empty: the file is deleted
        QTest::newRow("deleted") << QByteArray();
        QTest::newRow("replaced by a smaller picture") << encode(spelledOut(QSize(500, 400)), "png");
        QTest::newRow("replaced by text") << QByteArray("not a picture at all\n");
    }

    // A move of a file gone or changed since it was opened: a warning naming
    // the file, and nothing on screen changes, the description included.
    void a_file_no_longer_readable()
    {
        QFETCH(QByteArray, replacement);
        const QString path = m_files.write(QStringLiteral("going.png"), encode(spelledOut(Large), "png"));
        Window w;
        show(w, QStringLiteral("going.png"));
        fillWindow(w);
        act(w, QStringLiteral("Down"));
        const Window::State before = w.state();
        const QString description = w.box("Picture2")->accessibleDescription();
        if (replacement.isEmpty())
            QVERIFY(QFile::remove(path));
        else
            m_files.write(QStringLiteral("going.png"), replacement);

        const Window::Message message = w.answering([&] { act(w, QStringLiteral("wheel 0 -120")); });
        QVERIFY2(message.shown, "no message box");
        QCOMPARE(message.icon, QMessageBox::Warning);
        QVERIFY2(message.text.contains(QDir::toNativeSeparators(path)), qPrintable(message.text));
        QVERIFY(w.state() == before);
        QCOMPARE(w.box("Picture2")->image(), shownAt(Large, QPoint(0, 1)));
        QCOMPARE(w.box("Picture2")->accessibleDescription(), description);
    }
};

QTEST_MAIN(TestMoving)
#include "tst_moving.moc"
