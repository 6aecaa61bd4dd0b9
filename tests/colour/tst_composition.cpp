/*
 * Checks how compose rebuilds a picture from separated channel planes, and the per-channel
 * arithmetic behind it. weightedComponent scales one plane value by a percentage, rounding halves
 * to even and applying no ceiling, while compose clamps each channel at 255 in the packed value.
 * compose paints column by column, each from the top, and reads the source's height once per
 * column. It takes each channel's percentage from its own callable. Some tests fill the planes by
 * running separate over a FakePicture; others hand compose empty planes, which give zero.
 */
#include "ChannelPlanes.h"
#include "Composition.h"
#include "FakePicture.h"
#include "Separation.h"

#include <QTest>

using colour::ColourValue;

class TestComposition : public QObject
{
    Q_OBJECT

private slots:
    // Each row is plane times percent over 100: 27 at 13 % is 351 / 100 = 3.51, giving 4, and 7 at
    // 7 % is 0.49, giving 0, while exact halves go to the even neighbour.
    void component_data()
    {
        QTest::addColumn<int>("plane");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("expected");

        QTest::newRow("100 % keeps the value") << 86 << 100 << 86;
        QTest::newRow("0 % removes the channel") << 200 << 0 << 0;
        QTest::newRow("500 % of 50 is 250") << 50 << 500 << 250;
        QTest::newRow("500 % of 51 is 255") << 51 << 500 << 255;
        // The 300 shows weightedComponent itself never clamps; the 255 ceiling appears only in the
        // packed value that compose writes.
        QTest::newRow("500 % of 60 is 300 before saturation") << 60 << 500 << 300;
        QTest::newRow("382.5 rounds down to even") << 255 << 150 << 382;
        QTest::newRow("2.5 rounds down to even") << 5 << 50 << 2;
        QTest::newRow("1.5 rounds up to even") << 3 << 50 << 2;
        QTest::newRow("0.5 rounds down to even") << 1 << 50 << 0;
        QTest::newRow("0.49 rounds down") << 7 << 7 << 0;
        QTest::newRow("3.51 rounds up") << 27 << 13 << 4;
    }

    void component()
    {
        QFETCH(int, plane);
        QFETCH(int, percent);
        QFETCH(int, expected);
        QCOMPARE(colour::weightedComponent(plane, percent), expected);
    }

    // A component above 255 stops at 255 and never spills into the next
    // channel's byte. Expected values are worked by hand, as 0x00BBGGRR.
    void saturates_in_the_colour_value_data()
    {
        QTest::addColumn<ColourValue>("source");
        QTest::addColumn<QList<int>>("percent");
        QTest::addColumn<ColourValue>("expected");
        QTest::newRow("51 at 500 % is exactly 255") << ColourValue(0x333333) << QList<int>{500, 500, 500}
                                                    << ColourValue(0xFFFFFF);
        QTest::newRow("51 at 100 %") << ColourValue(0x333333) << QList<int>{100, 100, 100} << ColourValue(0x333333);
        // 0x0A143C is blue 10, green 20, red 60; red at 500 % gives 300, which stops at 0xFF while
        // the 0x14 and 0x0A bytes stay as they were.
        QTest::newRow("red 60 at 500 % is 300, green and blue kept")
            << ColourValue(0x0A143C) << QList<int>{500, 100, 100} << ColourValue(0x0A14FF);
        QTest::newRow("green 255 at 150 % is 382, red and blue kept")
            << ColourValue(0x01FF02) << QList<int>{100, 150, 100} << ColourValue(0x01FF02);
        QTest::newRow("blue 200 at 420 % is 840") << ColourValue(0xC80000) << QList<int>{100, 100, 420}
                                                  << ColourValue(0xFF0000);
        QTest::newRow("255 at 500 % in every channel") << ColourValue(0xFFFFFF) << QList<int>{500, 500, 500}
                                                       << ColourValue(0xFFFFFF);
        QTest::newRow("red 128 at 200 % is 256, one over") << ColourValue(0x000080) << QList<int>{200, 100, 100}
                                                           << ColourValue(0x0000FF);
    }

    void saturates_in_the_colour_value()
    {
        QFETCH(ColourValue, source);
        QFETCH(QList<int>, percent);
        QFETCH(ColourValue, expected);
        // One sink receives all four separated pictures and is never read; only the planes carry
        // the source into compose.
        FakePicture src(1, 1, source), sink(1, 1), target(1, 1);
        colour::ChannelPlanes planes;
        colour::separate(src, planes, sink, sink, sink, sink);
        // The callables are taken in red, green, blue order, so index 0 of the row's list drives
        // red.
        colour::compose(src, target, planes, {[&] { return percent[0]; }, [&] { return percent[1]; },
                                              [&] { return percent[2]; }});
        QCOMPARE(target.at(0, 0), expected);
    }

    // The height of the source is read afresh for every column.
    void height_read_for_every_column()
    {
        FakePicture src(3, 3), target(3, 3);
        // Heights 1, 3 and 2 go to columns 0, 1 and 2; any extra reading before the last column
        // would shift this sequence and change which cells get painted.
        src.setHeightsRead({1, 3, 2});
        const colour::ChannelPlanes planes;
        const auto hundred = [] { return 100; };
        // The planes are empty, so only the painted positions matter here, listed column by
        // column, each from the top.
        colour::compose(src, target, planes, {hundred, hundred, hundred});
        QList<QPoint> painted;
        for (const auto &set : target.sets())
            painted << QPoint(set.x, set.y);
        QCOMPARE(painted, (QList<QPoint>{{0, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}}));
    }

    void each_channel_has_its_percentage()
    {
        // Every channel starts at 100, so red at 0 %, green at 100 % and blue at 150 % give 0, 100
        // and 150, showing each percentage reaches only its own channel.
        FakePicture src(2, 2, colour::colourValue(100, 100, 100)), sink(2, 2), target(2, 2);
        colour::ChannelPlanes planes;
        colour::separate(src, planes, sink, sink, sink, sink);
        colour::compose(src, target, planes, {[] { return 0; }, [] { return 100; }, [] { return 150; }});
        QCOMPARE(target.at(1, 1), colour::colourValue(0, 100, 150));
    }

    void empty_planes_paint_black()
    {
        // The target starts at 0x123456, so black can only come from a PSet; six sets for the 3 by
        // 2 source show that cells of empty planes are painted, not skipped.
        FakePicture src(3, 2, 0xFFFFFF), target(3, 2, 0x123456);
        const colour::ChannelPlanes planes;
        const auto hundred = [] { return 100; };
        colour::compose(src, target, planes, {hundred, hundred, hundred});
        QCOMPARE(target.sets().size(), size_t(6));
        for (const auto &set : target.sets())
            QCOMPARE(set.colour, ColourValue(0));
    }
};

// No application object is created, since these tests touch no widgets.
QTEST_APPLESS_MAIN(TestComposition)
#include "tst_composition.moc"
