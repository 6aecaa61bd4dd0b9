/*
 * Checks separate, which walks a source picture column by column, each from the top. For each
 * pixel it fills the red, green and blue planes with that pixel's channels. It also paints four
 * pictures: each channel on its own and the inverse. The source width bounds the columns, the
 * height is read once per column, and the plane size caps how far either reaches.
 */
#include "ChannelPlanes.h"
#include "FakePicture.h"
#include "Separation.h"

#include <QTest>

using colour::ColourValue;

class TestSeparation : public QObject
{
    Q_OBJECT

private slots:
    void pixel_data()
    {
        QTest::addColumn<ColourValue>("source");
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("g");
        QTest::addColumn<int>("b");
        QTest::addColumn<ColourValue>("inverted");

        QTest::newRow("white") << ColourValue(0x00FFFFFF) << 255 << 255 << 255 << ColourValue(0x000000);
        QTest::newRow("black") << ColourValue(0x00000000) << 0 << 0 << 0 << ColourValue(0xFFFFFF);
        // 0x00123456 packs blue 0x12, green 0x34 and red 0x56, that is 18, 52 and 86; each
        // inverted channel is 255 minus it, giving 169, 203 and 237.
        QTest::newRow("red 86 green 52 blue 18") << ColourValue(0x00123456) << 0x56 << 0x34 << 0x12
                                                 << colour::colourValue(169, 203, 237);
        // The top byte plays no part, so 0xFFFFFFFF separates exactly like white.
        QTest::newRow("all 32 bits set") << ColourValue(0xFFFFFFFF) << 255 << 255 << 255 << ColourValue(0);
    }

    void pixel()
    {
        QFETCH(ColourValue, source);
        QFETCH(int, r);
        QFETCH(int, g);
        QFETCH(int, b);
        QFETCH(ColourValue, inverted);

        FakePicture src(3, 2, source), red(3, 2), green(3, 2), blue(3, 2), inv(3, 2);
        colour::ChannelPlanes planes;
        colour::separate(src, planes, red, green, blue, inv);

        // Cell (2, 1) is the last cell of the 3 by 2 picture, so the walk has covered the whole
        // area by the time it is written.
        QCOMPARE(planes.RedPlane.value(2, 1), r);
        QCOMPARE(planes.GreenPlane.value(2, 1), g);
        QCOMPARE(planes.BluePlane.value(2, 1), b);
        QCOMPARE(red.at(2, 1), colour::colourValue(r, 0, 0));
        QCOMPARE(green.at(2, 1), colour::colourValue(0, g, 0));
        QCOMPARE(blue.at(2, 1), colour::colourValue(0, 0, b));
        QCOMPARE(inv.at(2, 1), inverted);
    }

    // Columns left to right, each top to bottom; cells outside the area stay empty.
    void order_and_extent()
    {
        FakePicture src(3, 2), red(3, 2), green(3, 2), blue(3, 2), inv(3, 2);
        // 0x0A0B0C has red 0x0C, so the red plane's text at (1, 1) reads "12".
        src.put(1, 1, 0x0A0B0C);
        colour::ChannelPlanes planes;
        colour::separate(src, planes, red, green, blue, inv);

        QList<QPoint> order;
        for (const auto &set : inv.sets())
            order << QPoint(set.x, set.y);
        QCOMPARE(order, (QList<QPoint>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}));
        QCOMPARE(planes.RedPlane.text(1, 1), std::string("12"));
        // Column 3 and row 2 lie just past the 3 by 2 source, so these cells show that separate
        // writes nothing outside it.
        QVERIFY(planes.RedPlane.isEmpty(3, 0));
        QVERIFY(planes.BluePlane.isEmpty(0, 2));
    }

    // The height is read afresh for every column, and only once per column.
    void height_read_for_every_column()
    {
        FakePicture src(3, 3, 0xFFFFFF), red(3, 3), green(3, 3), blue(3, 3), inv(3, 3);
        // The columns get heights 2, 1 and 3, so column 0 stops at row 1, column 1 at row 0, and
        // column 2 runs to row 2.
        src.setHeightsRead({2, 1, 3});
        colour::ChannelPlanes planes;
        colour::separate(src, planes, red, green, blue, inv);

        QList<QPoint> painted;
        for (const auto &set : inv.sets())
            painted << QPoint(set.x, set.y);
        QCOMPARE(painted, (QList<QPoint>{{0, 0}, {0, 1}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}));
        QVERIFY(planes.RedPlane.isEmpty(0, 2));
        QVERIFY(planes.RedPlane.isEmpty(1, 1));
        QCOMPARE(planes.RedPlane.value(2, 2), 255);
    }

    void zero_width_paints_nothing()
    {
        // With no columns nothing is read or painted, even though the height is 5.
        FakePicture src(0, 5), red(0, 5), green(0, 5), blue(0, 5), inv(0, 5);
        colour::ChannelPlanes planes;
        colour::separate(src, planes, red, green, blue, inv);
        QVERIFY(inv.sets().empty());
        QVERIFY(planes.RedPlane.isEmpty(0, 0));
    }

    // A source larger than the planes is separated as far as they reach.
    void larger_than_planes()
    {
        const int n = colour::ChannelPlane::Size + 9;
        FakePicture src(n, n, 0xFFFFFF), red(n, n), green(n, n), blue(n, n), inv(n, n);
        colour::ChannelPlanes planes;
        colour::separate(src, planes, red, green, blue, inv);
        // One set per plane cell shows that both the width and the height are cut to
        // ChannelPlane::Size.
        QCOMPARE(inv.sets().size(), size_t(colour::ChannelPlane::Size) * colour::ChannelPlane::Size);
        QCOMPARE(planes.GreenPlane.value(200, 200), 255);
    }
};

QTEST_APPLESS_MAIN(TestSeparation)
#include "tst_separation.moc"
