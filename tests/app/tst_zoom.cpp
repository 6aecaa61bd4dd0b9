// Zooming the source box: every step from the whole picture to 16 times its
// own size, against ImageMagick's -scale (an area average) zoomed out and
// -sample (each pixel a square) magnified, over a picture whose pixels spell
// out their own position and one of fine colour edges.
#include "ApplicationSetup.h"
#include "FormWindow.h"
#include "PictureFiles.h"
#include "Reference.h"

#include <QTest>
#include <QWheelEvent>

using Window = FormWindow;

namespace {

const QSize Area(181, 149);
const QSize Whole(1600, 1200);
const QSize Small(120, 100);

// Squares of 5 pixels, so that their edges fall inside the pixels of every
// zoomed-out step, in four saturated colours.
QImage checkerboard(QSize size)
{
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 255), qRgb(255, 255, 0), qRgb(0, 0, 255)};
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, colours[(x / 5 + y / 5) % 2 + 2 * ((x / 15 + y / 15) % 2)]);
    return image;
}

QString geometry(const QRect &r)
{
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// What the box shows: `shown` at its top-left, on the box's white.
QImage inBox(const QImage &shown)
{
    QImage box(Area, QImage::Format_ARGB32);
    box.fill(Qt::white);
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            box.setPixel(x, y, shown.pixel(x, y));
    return box;
}

// ImageMagick's view of the file at `scaled` size (zoomed out) or magnified
// `times`, with the part's top-left at `at`.
QImage magickView(const QString &path, QSize whole, QSize scaled, int times, QPoint at)
{
    const QRect part(at, Area.boundedTo(scaled));
    if (times == 0)
        return inBox(reference::magick(path, part, {"-scale", QStringLiteral("%1x%2!").arg(scaled.width()).arg(scaled.height())}));
    const QRect source(QPoint(part.left() / times, part.top() / times), QPoint(part.right() / times, part.bottom() / times));
    Q_ASSERT(QRect(QPoint(0, 0), whole).contains(source));
    return inBox(reference::magick(path, part.translated(-source.topLeft() * times),
                                   {"-crop", geometry(source), "+repage", "-sample", QStringLiteral("%1%").arg(100 * times)}));
}

// A step as a person takes it over the source box:
//   "in X Y", "out X Y"  the wheel turned a notch away or towards, with Ctrl
//                        held, over the box's pixel X, Y
//   "KEY"                a key, the box being focused
void act(Window &w, const QString &step)
{
    PictureBox *box = w.box("Picture2");
    const QStringList words = step.split(QLatin1Char(' '));
    if (words.size() == 3) {
        const QPointF at = box->contentsRect().topLeft() + QPointF(words[1].toInt() + 0.5, words[2].toInt() + 0.5);
        QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, words[0] == QLatin1String("in") ? 120 : -120),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(box, &wheel);
    } else {
        QTest::keySequence(box, QKeySequence::fromString(step));
    }
    w.settle();
}

QImage shown(Window &w)
{
    return w.box("Picture2")->image().convertToFormat(QImage::Format_ARGB32);
}

QString description(Window &w)
{
    return w.box("Picture2")->accessibleDescription();
}

} // namespace

class TestZoom : public QObject
{
    Q_OBJECT

    TempFiles m_files;

    // The file opened in the window, the source box focused by a press.
    void open(Window &w, const QString &name)
    {
        QVERIFY(!w.inputImage(m_files.path(name)).shown);
        w.form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.form));
        w.box("Picture2")->setFocus();
    }

private slots:
    void initTestCase()
    {
        setUpApplication();
        m_files.write(QStringLiteral("spelled.png"), encode(spelledOut(Whole), "png"));
        m_files.write(QStringLiteral("checker.png"), encode(checkerboard(Whole), "png"));
        m_files.write(QStringLiteral("small.png"), encode(spelledOut(Small), "png"));
    }

    void every_step_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QSize>("scaled");      // the picture's size at that zoom
        QTest::addColumn<int>("times");         // magnified so many times; 0 zoomed out
        QTest::addColumn<int>("tolerance");     // levels from ImageMagick's
        QTest::addColumn<QString>("described");  // where the part lies, at the top-left

        // 1600 x 1200 in a 181 x 149 box fits at 181 / 1600: 181 x 136.
        for (const char *file : {"spelled.png", "checker.png"}) {
            const auto row = [file](const char *name, QStringList steps, QSize scaled, int times, int tolerance,
                                    const char *described) {
                QTest::addRow("%s: %s", file, name) << QString::fromLatin1(file) << steps << scaled << times << tolerance
                                                    << QString::fromUtf8(described);
            };
            row("own size", {}, Whole, 1, 0, "1:1, x 0–180, y 0–148 of 1600 × 1200");
            row("1:2", {"Ctrl+-"}, {800, 600}, 0, 1, "1:2, x 0–361, y 0–297 of 1600 × 1200");
            row("1:4", {"Ctrl+-", "out 0 0"}, {400, 300}, 0, 1, "1:4, x 0–723, y 0–595 of 1600 × 1200");
            row("1:8", QStringList(3, "Ctrl+-"), {200, 150}, 0, 1, "1:8, x 0–1447, y 0–1191 of 1600 × 1200");
            row("fit, four steps out", QStringList(4, "Ctrl+-"), {181, 136}, 0, 2, "1:8.8, x 0–1599, y 0–1199 of 1600 × 1200");
            row("fit, further out does nothing", QStringList(6, "out 0 0"), {181, 136}, 0, 2,
                "1:8.8, x 0–1599, y 0–1199 of 1600 × 1200");
            row("fit by its key", {"F"}, {181, 136}, 0, 2, "1:8.8, x 0–1599, y 0–1199 of 1600 × 1200");
            row("fit, then a step in", {"F", "in 0 0"}, {200, 150}, 0, 1, "1:8, x 0–1447, y 0–1191 of 1600 × 1200");
            row("2:1", {"in 0 0"}, {3200, 2400}, 2, 0, "2:1, x 0–90, y 0–74 of 1600 × 1200");
            row("4:1", QStringList(2, "in 0 0"), {6400, 4800}, 4, 0, "4:1, x 0–45, y 0–37 of 1600 × 1200");
            row("8:1", QStringList(3, "in 0 0"), {12800, 9600}, 8, 0, "8:1, x 0–22, y 0–18 of 1600 × 1200");
            row("16:1", QStringList(4, "in 0 0"), {25600, 19200}, 16, 0, "16:1, x 0–11, y 0–9 of 1600 × 1200");
            row("16:1 is the most", QStringList(5, "in 0 0"), {25600, 19200}, 16, 0, "16:1, x 0–11, y 0–9 of 1600 × 1200");
            row("in and back out to own size", {"in 0 0", "in 0 0", "out 0 0", "Ctrl+-"}, Whole, 1, 0,
                "1:1, x 0–180, y 0–148 of 1600 × 1200");
        }
        QTest::addRow("smaller than the box: magnified") << QStringLiteral("small.png") << QStringList{"Ctrl++"}
                                                         << QSize(240, 200) << 2 << 0
                                                         << QStringLiteral("2:1, x 0–90, y 0–74 of 120 × 100");
        QTest::addRow("smaller than the box: no zoom out") << QStringLiteral("small.png") << QStringList{"Ctrl+-", "F"}
                                                           << Small << 1 << 0
                                                           << QStringLiteral("1:1, x 0–119, y 0–99 of 120 × 100");
    }

    // At each step the box shows ImageMagick's view of the same part, at the
    // top-left (Home) and, moved with End, at the bottom-right: moving stops at the
    // edges at every scale. Screen readers hear the scale and the place.
    void every_step()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, steps);
        QFETCH(QSize, scaled);
        QFETCH(int, times);
        QFETCH(int, tolerance);
        QFETCH(QString, described);
        const QString path = m_files.path(file);
        const QSize whole = file == QLatin1String("small.png") ? Small : Whole;

        Window w;
        open(w, file);
        for (const QString &step : steps)
            act(w, step);
        // A zoom about the pointer may leave the part a pixel or so from the
        // corner; Home puts it there.
        act(w, QStringLiteral("Home"));
        QVERIFY2(description(w).startsWith(described + ". "), qPrintable(description(w)));
        QString difference = reference::difference(shown(w), magickView(path, whole, scaled, times, {0, 0}), tolerance);
        QVERIFY2(difference.isEmpty(), qPrintable("top-left: " + difference));

        act(w, QStringLiteral("End"));
        const QPoint end(std::max(0, scaled.width() - Area.width()), std::max(0, scaled.height() - Area.height()));
        difference = reference::difference(shown(w), magickView(path, whole, scaled, times, end), tolerance);
        QVERIFY2(difference.isEmpty(), qPrintable("bottom-right: " + difference));
    }

    void the_pointed_pixel_stays_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::newRow("middle of the box") << QPoint(90, 74);
        QTest::newRow("near the top-left") << QPoint(3, 5);
        QTest::newRow("near the bottom-right") << QPoint(178, 140);
    }

    // Ctrl+wheel zooms about the pointer: the picture's pixel under it stays
    // under it, on the way in and back out, away from the picture's edges.
    void the_pointed_pixel_stays()
    {
        QFETCH(QPoint, pointer);
        Window w;
        open(w, QStringLiteral("spelled.png"));
        act(w, QStringLiteral("PgDown"));
        const QRgb pointed = shown(w).pixel(pointer);
        const QString at = QStringLiteral("%1 %2").arg(pointer.x()).arg(pointer.y());
        for (const char *step : {"in", "in", "in", "in", "out", "out", "out", "out"}) {
            act(w, QString::fromLatin1(step) + ' ' + at);
            QCOMPARE(shown(w).pixel(pointer), pointed);
        }
        QVERIFY2(description(w).startsWith("1:1, "), qPrintable(description(w)));
    }

    // The probe reads the plane cell under the press: magnified, a stored
    // pixel's own values. At 16:1 from the top-left, 40, 50 in the box is
    // the picture's pixel 2, 3.
    void the_probe_reads_a_magnified_pixel()
    {
        Window w;
        open(w, QStringLiteral("spelled.png"));
        for (const char *step : {"in 0 0", "in 0 0", "in 0 0", "in 0 0", "Home"})
            act(w, QString::fromLatin1(step));
        w.separate();
        w.clickAt(w.box("Picture2"), w.box("Picture2")->contentsRect().topLeft() + QPoint(40, 50));
        QCOMPARE(w.label("Label1")->text(), QStringLiteral("2"));
        QCOMPARE(w.label("Label2")->text(), QStringLiteral("3"));
        QCOMPARE(w.label("Label3")->text(), QStringLiteral("0"));
    }

    // A zoom clears the results as a move does; one that changes nothing
    // (out, at fit) clears nothing. Ctrl+0 comes back to own size.
    void a_zoom_clears_as_a_move_does()
    {
        Window w;
        open(w, QStringLiteral("checker.png"));
        const auto fill = [&w] {
            w.separate();
            w.compose();
            w.form.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w.form));
            w.clickAt(w.box("Picture2"), QPoint(5, 5));
            QVERIFY(w.label("Label1")->text() != QStringLiteral("R"));
        };
        fill();
        act(w, QStringLiteral("F"));
        for (const char *name : {"Picture1", "Picture3", "Picture4", "Picture5", "Picture6"}) {
            QImage blank(Area, QImage::Format_RGB32);
            blank.fill(w.box(name)->backColor());
            QVERIFY2(w.box(name)->image() == blank, name);
        }
        QCOMPARE(w.label("Label1")->text(), QStringLiteral("R"));

        fill();
        const Window::State before = w.state();
        act(w, QStringLiteral("Ctrl+-"));
        QVERIFY(w.state() == before);
        act(w, QStringLiteral("Ctrl+0"));
        QVERIFY2(description(w).startsWith("1:1, "), qPrintable(description(w)));
    }
};

QTEST_MAIN(TestZoom)
#include "tst_zoom.moc"
