#include "PictureBox.h"

#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using colour::ColourValue;

namespace {

// A box as the window defines them: 185 x 153 with a two-pixel sunken frame.
struct Box
{
    QWidget window;
    PictureBox *box = new PictureBox(&window);

    Box()
    {
        window.resize(240, 200);
        box->setGeometry(24, 20, 185, 153);
        box->setBackColor(Qt::white);
    }
};

QImage filled(QSize size, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(colour);
    return image;
}

// Each pixel's position coded into its colour, so a pixel on screen names itself.
ColourValue code(int x, int y)
{
    return colour::colourValue(x, y, 77);
}

// A click sent to the window as the window system sends it, at a position
// in fractions of a logical pixel, which QTest's whole-pixel clicks cannot
// name. It takes QTest's own route, spaced in time as QTest spaces its clicks
// so that no two make a double click.
void clickWindowAt(QWindow *window, QPointF at)
{
    const QPointF global = window->mapToGlobal(at);
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
    qt_handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, Qt::NoModifier,
                        QTest::lastMouseTimestamp);
    qt_handleMouseEvent(window, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, Qt::NoModifier,
                        ++QTest::lastMouseTimestamp);
}

} // namespace

class TestPictureBox : public QObject
{
    Q_OBJECT

private slots:
    void drawing_area_is_inside_the_frame()
    {
        Box b;
        QCOMPARE(b.box->ScaleWidth(), 181.0f);
        QCOMPARE(b.box->ScaleHeight(), 149.0f);
        QCOMPARE(b.box->image().size(), QSize(181, 149));

        b.box->setLineWidth(1);
        QCOMPARE(b.box->ScaleWidth(), 183.0f);
        QCOMPARE(b.box->image().size(), QSize(183, 151));
        b.box->resize(50, 40);
        QCOMPARE(b.box->image().size(), QSize(48, 38));
    }

    // Point reads paint over picture over background; Cls removes only paint.
    void layers()
    {
        Box b;
        b.box->setPicture(filled({10, 5}, QColor(86, 52, 18)));
        QCOMPARE(b.box->Point(9, 4), ColourValue(0x123456));
        QCOMPARE(b.box->Point(10, 4), ColourValue(0xFFFFFF));  // past the picture: background
        QCOMPARE(b.box->Point(9, 5), ColourValue(0xFFFFFF));

        b.box->PSet(9, 4, 0x0000FF);
        b.box->PSet(180, 148, 0xFF0000);
        QCOMPARE(b.box->Point(9, 4), ColourValue(0x0000FF));
        QCOMPARE(b.box->Point(180, 148), ColourValue(0xFF0000));

        b.box->Cls();
        QCOMPARE(b.box->Point(9, 4), ColourValue(0x123456));
        QCOMPARE(b.box->Point(180, 148), ColourValue(0xFFFFFF));
    }

    void painting_outside_the_area_is_ignored()
    {
        Box b;
        const QImage before = b.box->image();
        for (const QPointF at : {QPointF(-1, 0), QPointF(-0.5, 0), QPointF(181, 0), QPointF(0, 149),
                                 QPointF(1e30, 0), QPointF(qQNaN(), 0), QPointF(0, qInf())}) {
            b.box->PSet(float(at.x()), float(at.y()), 0);
            QCOMPARE(b.box->Point(float(at.x()), float(at.y())), ColourValue(0xFFFFFF));
        }
        QCOMPARE(b.box->image(), before);
        b.box->PSet(180.9f, 148.9f, 0x123456);  // a fraction names the pixel it lies in
        QCOMPARE(b.box->Point(180, 148), ColourValue(0x123456));
    }

    void larger_picture_is_clipped()
    {
        Box b;
        QImage big = filled({300, 300}, Qt::black);
        big.setPixelColor(180, 148, QColor(1, 2, 3));
        b.box->setPicture(big);
        QCOMPARE(b.box->image().size(), QSize(181, 149));
        QCOMPARE(b.box->Point(180, 148), colour::colourValue(1, 2, 3));
    }

    void transparency_shows_the_background()
    {
        Box b;
        QImage clear = filled({4, 4}, QColor(0, 0, 0, 0), QImage::Format_ARGB32);
        clear.setPixelColor(1, 1, QColor(255, 0, 0, 128));
        b.box->setPicture(clear);
        QCOMPARE(b.box->Point(0, 0), ColourValue(0xFFFFFF));
        const ColourValue half = b.box->Point(1, 1);
        QCOMPARE(half & 0xFF, 0xFFu);
        QVERIFY(qAbs(int((half >> 8) & 0xFF) - 127) <= 1);
    }

    // What is on screen is what the box holds, whatever the scale, and it
    // survives being drawn again.
    void screen_shows_every_painted_pixel()
    {
        Box b;
        b.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b.window));
        for (int x = 0; x < 181; ++x)
            for (int y = 0; y < 149; ++y)
                b.box->PSet(float(x), float(y), code(x, y));
        b.box->flush();
        b.window.hide();
        b.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b.window));

        const QImage shot = b.window.grab().toImage();
        const qreal dpr = shot.devicePixelRatio();
        QCOMPARE(dpr, qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble());
        const QPoint origin = b.box->mapTo(&b.window, b.box->contentsRect().topLeft());
        for (int x = 0; x < 181; ++x) {
            for (int y = 0; y < 149; ++y) {
                // The middle of the logical pixel's device block.
                const QPoint device(int((origin.x() + x + 0.5) * dpr), int((origin.y() + y + 0.5) * dpr));
                const QRgb seen = shot.pixel(device);
                if (colour::colourValue(qRed(seen), qGreen(seen), qBlue(seen)) != code(x, y))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is not on screen").arg(x).arg(y)));
            }
        }
    }

    // A blank box draws its background without a layer behind it; on screen
    // that must cover exactly the device pixels a painted layer covers.
    void blank_box_shows_what_a_painted_one_does()
    {
        const auto shot = [](bool painted) {
            Box b;
            b.box->setBackColor(QColor(10, 200, 30));
            if (painted) {
                for (int x = 0; x < 181; ++x)
                    for (int y = 0; y < 149; ++y)
                        b.box->PSet(float(x), float(y), colour::colourValue(10, 200, 30));
            }
            b.window.show();
            if (!QTest::qWaitForWindowExposed(&b.window))
                return QImage();
            return b.window.grab().toImage();
        };
        const QImage blank = shot(false);
        QVERIFY(!blank.isNull());
        QCOMPARE(blank, shot(true));
    }

    // A press names the pixel painted under the pointer's device pixel, even
    // where Qt would round the widget position to the neighbouring pixel.
    void press_names_the_painted_pixel()
    {
        Box b;
        for (int x = 0; x < 181; ++x)
            for (int y = 0; y < 149; ++y)
                b.box->PSet(float(x), float(y), code(x, y));
        b.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b.window));
        const QImage shot = b.window.grab().toImage();
        const qreal dpr = shot.devicePixelRatio();
        QSignalSpy spy(b.box, &PictureBox::MouseDown);

        // Sweep a row of device pixels from the frame across the drawing area
        // into the frame beyond; the frame's pixels carry no code and report nothing.
        const QPoint origin = b.box->mapTo(&b.window, b.box->contentsRect().topLeft());
        const int row = int((origin.y() + 70.5) * dpr);
        int reported = 0;
        for (int device = int((origin.x() - 2) * dpr); device < int((origin.x() + 183) * dpr); ++device) {
            clickWindowAt(b.window.windowHandle(), QPointF(device / dpr, row / dpr));
            const QRgb under = shot.pixel(device, row);
            if (qBlue(under) != 77) {
                QCOMPARE(spy.count(), 0);
                continue;
            }
            QCOMPARE(spy.count(), 1);
            const QList<QVariant> args = spy.takeFirst();
            const int x = int(args.at(2).toFloat());
            const int y = int(args.at(3).toFloat());
            QCOMPARE(code(x, y), colour::colourValue(qRed(under), qGreen(under), qBlue(under)));
            ++reported;
        }
        QVERIFY(reported >= 181);
    }

    void presses_on_the_frame_are_not_reported_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("reported");
        // Whole logical positions only name one device pixel at whole scales,
        // so these stay clear of the frame's inner edge.
        QTest::newRow("left frame") << QPoint(0, 40) << false;
        QTest::newRow("top frame") << QPoint(40, 0) << false;
        QTest::newRow("right frame") << QPoint(184, 40) << false;
        QTest::newRow("bottom frame") << QPoint(40, 152) << false;
        QTest::newRow("middle, right button with shift") << QPoint(90, 70) << true;
    }

    void presses_on_the_frame_are_not_reported()
    {
        QFETCH(QPoint, at);
        QFETCH(bool, reported);
        Box b;
        b.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b.window));
        QSignalSpy spy(b.box, &PictureBox::MouseDown);
        QTest::mouseClick(b.window.windowHandle(), Qt::RightButton, Qt::ShiftModifier, b.box->mapTo(&b.window, at));
        QCOMPARE(spy.count(), reported ? 1 : 0);
        if (reported) {
            QCOMPARE(spy.at(0).at(0).value<Qt::MouseButton>(), Qt::RightButton);
            QCOMPARE(spy.at(0).at(1).value<Qt::KeyboardModifiers>(), Qt::KeyboardModifiers(Qt::ShiftModifier));
        }
    }
};

QTEST_MAIN(TestPictureBox)
#include "tst_picturebox.moc"
