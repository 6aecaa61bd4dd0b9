// Zoomed-out pixels worked out by hand: the weights of pixels cut by a
// zoomed pixel's edge, of transparent pixels, of a picture read at a reduced
// scale (its short row or column last or first), and rows that come in
// several bands.
#include "AreaAverage.h"

#include <QTest>

#include <vector>

Q_DECLARE_METATYPE(std::vector<QRgb>)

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
    void averages_data()
    {
        QTest::addColumn<QSize>("whole");
        QTest::addColumn<int>("reduction");
        QTest::addColumn<QSize>("source");      // the pixels given, `reduction` times smaller
        QTest::addColumn<std::vector<QRgb>>("pixels");
        QTest::addColumn<int>("bandRows");
        QTest::addColumn<QSize>("scaled");
        QTest::addColumn<std::vector<QRgb>>("want");

        const QRgb grey0 = qRgb(0, 0, 0), grey90 = qRgb(90, 90, 90), grey180 = qRgb(180, 180, 180);
        // (255 + 0) / 2 of alpha is 127.5, rounded up; the green that shows nowhere adds nothing.
        QTest::newRow("a transparent pixel's colour does not tint")
            << QSize(2, 1) << 1 << QSize(2, 1) << std::vector<QRgb>{qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 0)} << 1
            << QSize(1, 1) << std::vector<QRgb>{qRgba(255, 0, 0, 128)};
        // Red 255 * 255 / 340 = 191.25, blue 255 * 85 / 340 = 63.75, alpha 340 / 2.
        QTest::newRow("a pixel a third opaque weighs a third")
            << QSize(2, 1) << 1 << QSize(2, 1) << std::vector<QRgb>{qRgba(255, 0, 0, 255), qRgba(0, 0, 255, 85)} << 1
            << QSize(1, 1) << std::vector<QRgb>{qRgba(191, 0, 64, 170)};
        // Three pixels into two: 0 and half of 90, then half of 90 and 180, each over 1.5.
        QTest::newRow("a pixel cut in half by the edge, across")
            << QSize(3, 1) << 1 << QSize(3, 1) << std::vector<QRgb>{grey0, grey90, grey180} << 3 << QSize(2, 1)
            << std::vector<QRgb>{qRgb(30, 30, 30), qRgb(150, 150, 150)};
        QTest::newRow("a row cut in half by the edge, down, a row to a band")
            << QSize(1, 3) << 1 << QSize(1, 3) << std::vector<QRgb>{grey0, grey90, grey180} << 1 << QSize(1, 2)
            << std::vector<QRgb>{qRgb(30, 30, 30), qRgb(150, 150, 150)};
        // Six pixels read as two: the first stands for four, the second for
        // the two left: (40 * 4 + 100 * 2) / 6.
        QTest::newRow("read at a quarter, the last pixel standing for less")
            << QSize(6, 1) << 4 << QSize(2, 1) << std::vector<QRgb>{qRgb(40, 40, 40), qRgb(100, 100, 100)} << 1
            << QSize(1, 1) << std::vector<QRgb>{qRgb(60, 60, 60)};
        // 300 opaque rows of 1 and 2 into one: more than 16 bits of sums.
        std::vector<QRgb> tall;
        for (int y = 0; y < 300; ++y)
            tall.push_back(qRgb(255, y % 2 ? 2 : 1, 0));
        QTest::newRow("more rows than a 16-bit sum holds")
            << QSize(1, 300) << 1 << QSize(1, 300) << tall << 300 << QSize(1, 1)
            << std::vector<QRgb>{qRgb(255, 2, 0)};
    }

    void averages()
    {
        QFETCH(QSize, whole);
        QFETCH(int, reduction);
        QFETCH(QSize, source);
        QFETCH(std::vector<QRgb>, pixels);
        QFETCH(int, bandRows);
        QFETCH(QSize, scaled);
        QFETCH(std::vector<QRgb>, want);

        picture::AreaAverage average(whole, scaled, QRect(QPoint(0, 0), scaled), reduction);
        QCOMPARE(average.needed(), QRect(QPoint(0, 0), source));
        for (int top = 0; top < source.height(); top += bandRows) {
            QImage band(source.width(), std::min(bandRows, source.height() - top), QImage::Format_ARGB32);
            for (int y = 0; y < band.height(); ++y)
                for (int x = 0; x < band.width(); ++x)
                    band.setPixel(x, y, pixels[std::size_t(top + y) * source.width() + x]);
            average.add(band, QPoint(0, top));
        }
        const QImage result = average.result();
        QCOMPARE(result.size(), scaled);
        for (int y = 0; y < scaled.height(); ++y)
            for (int x = 0; x < scaled.width(); ++x)
                QCOMPARE(QString::number(result.pixel(x, y), 16),
                         QString::number(want[std::size_t(y) * scaled.width() + x], 16));
    }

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

QTEST_APPLESS_MAIN(TestAreaAverage)
#include "tst_areaaverage.moc"
