// The source box's geometry without a picture or a thread: which part a
// view shows at each zoom, where a zoom about a point lands, and which of the
// picture's own pixels a part covers. Every expected rectangle is worked out
// by hand in its row's name or comment.
#include "View.h"
#include "Zoom.h"

#include <QTest>

namespace {

const QSize Box(181, 149);

// The zoom `steps` from own size: in where positive, out where negative.
Zoom zoomAt(int steps, QSize whole)
{
    Zoom zoom;
    for (int i = 0; i < steps; ++i)
        zoom = zoom.in(whole, Box);
    for (int i = 0; i > steps; --i)
        zoom = zoom.out(whole, Box);
    return zoom;
}

} // namespace

class TestView : public QObject
{
    Q_OBJECT

private slots:
    void zoom_steps_data()
    {
        QTest::addColumn<QSize>("whole");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("ratios");
        // 181 / 4000 = 0.04525 < 149 / 3000: fit is 1:22.1, below 1:16.
        QTest::newRow("a photo, out to fit and no further") << QSize(4000, 3000) << -1 << "1:2 1:4 1:8 1:16 1:22.1 1:22.1";
        QTest::newRow("a photo, in to 16:1 and no further") << QSize(4000, 3000) << 1 << "2:1 4:1 8:1 16:1 16:1";
        QTest::newRow("a picture smaller than the box does not zoom out") << QSize(60, 40) << -1 << "1:1 1:1";
        // 600 / 181 = 3.31: 1:2 still larger than the box, 1:4 not.
        QTest::newRow("a picture a few times the box") << QSize(600, 420) << -1 << "1:2 1:3.3 1:3.3";
    }

    void zoom_steps()
    {
        QFETCH(QSize, whole);
        QFETCH(int, direction);
        QFETCH(QString, ratios);
        QStringList seen;
        Zoom zoom;
        for (qsizetype i = 0; i < ratios.split(' ').size(); ++i) {
            zoom = direction > 0 ? zoom.in(whole, Box) : zoom.out(whole, Box);
            seen << zoom.ratio(whole, Box);
        }
        QCOMPARE(seen.join(' '), ratios);
    }

    void placed_data()
    {
        QTest::addColumn<QSize>("whole");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QPoint>("topLeft");
        QTest::addColumn<QRect>("part");
        QTest::newRow("within the picture") << QSize(600, 420) << 0 << QPoint(100, 50) << QRect(100, 50, 181, 149);
        // 600 - 181 = 419, 420 - 149 = 271.
        QTest::newRow("past the right and bottom edges") << QSize(600, 420) << 0 << QPoint(500, 400)
                                                         << QRect(419, 271, 181, 149);
        QTest::newRow("before the top-left") << QSize(600, 420) << 0 << QPoint(-5, -7) << QRect(0, 0, 181, 149);
        QTest::newRow("smaller than the box") << QSize(60, 40) << 0 << QPoint(30, 30) << QRect(0, 0, 60, 40);
        // 1200 - 181 = 1019, 840 - 149 = 691.
        QTest::newRow("magnified 2:1, past the edges") << QSize(600, 420) << 1 << QPoint(1100, 800)
                                                       << QRect(1019, 691, 181, 149);
        // Fit: 4000 x 3000 at 0.04525 is 181 x 135.75, rounded to 136.
        QTest::newRow("at fit") << QSize(4000, 3000) << -5 << QPoint(10, 10) << QRect(0, 0, 181, 136);
    }

    void placed()
    {
        QFETCH(QSize, whole);
        QFETCH(int, steps);
        QFETCH(QPoint, topLeft);
        QFETCH(QRect, part);
        QCOMPARE(View::placed(zoomAt(steps, whole), topLeft, whole, Box).part, part);
    }

    // The stored pixel under the anchor before the zoom is under it after.
    void zoomed_about_a_point_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QPoint>("anchor");
        QTest::addColumn<QRect>("part");
        // Pixel 0's middle, 0.5, is 1 at 2:1; less the anchor's middle, 0.5, rounded.
        QTest::newRow("in about the top-left") << QPoint(0, 0) << 1 << QPoint(0, 0) << QRect(1, 1, 181, 149);
        // (190.5, 124.5) at 2:1 is (381, 249); less (90.5, 74.5): (290.5, 174.5), rounded.
        QTest::newRow("in about the box's middle") << QPoint(100, 50) << 1 << QPoint(90, 74) << QRect(291, 175, 181, 149);
        // (190.5, 124.5) at 1:2 is (95.25, 62.25); less (90.5, 74.5): (4.75, -12.25), kept within.
        QTest::newRow("out about the box's middle") << QPoint(100, 50) << -1 << QPoint(90, 74) << QRect(5, 0, 181, 149);
        // (599.5, 419.5) at 2:1 is (1199, 839); less (180.5, 148.5): the last part.
        QTest::newRow("in about the bottom-right") << QPoint(419, 271) << 1 << QPoint(180, 148)
                                                   << QRect(1019, 691, 181, 149);
    }

    void zoomed_about_a_point()
    {
        QFETCH(QPoint, from);
        QFETCH(int, steps);
        QFETCH(QPoint, anchor);
        QFETCH(QRect, part);
        const QSize whole(600, 420);
        const View before = View::placed(Zoom(), from, whole, Box);
        QCOMPARE(before.part.topLeft(), from);
        QCOMPARE(before.zoomedTo(zoomAt(steps, whole), anchor, whole, Box).part, part);
    }

    void pixels_of_the_whole_data()
    {
        QTest::addColumn<QSize>("whole");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QPoint>("topLeft");
        QTest::addColumn<QRect>("stored");
        QTest::newRow("own size") << QSize(600, 420) << 0 << QPoint(100, 50) << QRect(100, 50, 181, 149);
        // Columns 10 / 4 = 2 to 190 / 4 = 47, rows 6 / 4 = 1 to 154 / 4 = 38.
        QTest::newRow("4:1, pixels cut at the edges") << QSize(600, 420) << 2 << QPoint(10, 6)
                                                      << QRect(QPoint(2, 1), QPoint(47, 38));
        // 1:2, from (10, 0) to (186, 149) x 2 = (372, 298), exclusive.
        QTest::newRow("1:2") << QSize(600, 420) << -1 << QPoint(5, 0) << QRect(QPoint(10, 0), QPoint(371, 297));
        // 601 x 421 at 1:2 is 301 x 211; 181 x 601 / 301 = 361.4 and 149 x 421 / 211 = 297.3, rounded out.
        QTest::newRow("1:2 of odd sides, rounded out") << QSize(601, 421) << -1 << QPoint(0, 0)
                                                       << QRect(QPoint(0, 0), QPoint(361, 297));
        QTest::newRow("fit: all of it") << QSize(4000, 3000) << -5 << QPoint(0, 0) << QRect(0, 0, 4000, 3000);
    }

    void pixels_of_the_whole()
    {
        QFETCH(QSize, whole);
        QFETCH(int, steps);
        QFETCH(QPoint, topLeft);
        QFETCH(QRect, stored);
        QCOMPARE(View::placed(zoomAt(steps, whole), topLeft, whole, Box).partOfWhole(whole, Box), stored);
    }
};

QTEST_APPLESS_MAIN(TestView)
#include "tst_view.moc"
