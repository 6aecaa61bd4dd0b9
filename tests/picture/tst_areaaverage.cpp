// Averaging a picture read at a reduced scale, each source pixel standing for
// a square of the picture's, with every average worked out by hand.
#include "AreaAverage.h"

#include <QTest>

namespace {

// A line of grey source pixels, across or down.
QImage line(const QList<int> &greys, Qt::Orientation along)
{
    const int count = int(greys.size());
    QImage image(along == Qt::Horizontal ? QSize(count, 1) : QSize(1, count), QImage::Format_ARGB32);
    for (int i = 0; i < count; ++i)
        image.setPixel(along == Qt::Horizontal ? QPoint(i, 0) : QPoint(0, i), qRgb(greys[i], greys[i], greys[i]));
    return image;
}

} // namespace

class TestAreaAverage : public QObject
{
    Q_OBJECT

private slots:
    // A picture 5 pixels long read at a half is 3 source pixels of 10, 20
    // and 40, one of which stands for a single pixel; shown 2 pixels long,
    // each shown pixel covers 2.5 of the picture's.
    void weighs_each_source_pixel_by_what_it_stands_for_data()
    {
        QTest::addColumn<Qt::Orientation>("along");
        QTest::addColumn<int>("lead");
        QTest::addColumn<QList<int>>("shown");
        // Spans 0-2, 2-4, 4-5: (10 * 2 + 20 * 0.5) / 2.5, (20 * 1.5 + 40) / 2.5.
        QTest::newRow("across, the short pixel last") << Qt::Horizontal << 0 << QList<int>{12, 28};
        // Spans 0-1, 1-3, 3-5: (10 + 20 * 1.5) / 2.5, (20 * 0.5 + 40 * 2) / 2.5.
        QTest::newRow("across, the short pixel first") << Qt::Horizontal << 1 << QList<int>{16, 36};
        QTest::newRow("down, the short pixel first") << Qt::Vertical << 1 << QList<int>{16, 36};
    }

    void weighs_each_source_pixel_by_what_it_stands_for()
    {
        QFETCH(Qt::Orientation, along);
        QFETCH(int, lead);
        QFETCH(QList<int>, shown);
        const bool across = along == Qt::Horizontal;
        const QSize whole = across ? QSize(5, 1) : QSize(1, 5);
        const QSize scaled = across ? QSize(2, 1) : QSize(1, 2);

        picture::AreaAverage average(whole, scaled, QRect(QPoint(0, 0), scaled), 2,
                                     across ? QPoint(lead, 0) : QPoint(0, lead));
        QCOMPARE(average.needed(), QRect(QPoint(0, 0), across ? QSize(3, 1) : QSize(1, 3)));
        average.add(line({10, 20, 40}, along), QPoint(0, 0));

        QCOMPARE(average.result(), line(shown, along));
    }
};

QTEST_MAIN(TestAreaAverage)
#include "tst_areaaverage.moc"
