// Turning stored pictures upright, with every expectation worked out by hand
// from what EXIF says each orientation means.
#include "Orientation.h"

#include <QTest>

using picture::Orientation;

namespace {

// Each letter a pixel of its own colour, so a grid of letters draws a picture.
QImage drawn(const QStringList &rows)
{
    QImage image(int(rows.first().size()), int(rows.size()), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(rows[y][x].unicode(), 0, 0));
    return image;
}

const QStringList Stored = {"abcd", "efgh", "ijkl"};

// The exif block's TIFF structure with one entry in its first directory.
QByteArray exifWith(bool bigEndian, quint16 tag, quint16 type, quint16 value)
{
    QByteArray tiff;
    const auto put16 = [&](quint16 v) {
        tiff.append(char(bigEndian ? v >> 8 : v & 0xFF)).append(char(bigEndian ? v & 0xFF : v >> 8));
    };
    const auto put32 = [&](quint32 v) {
        put16(quint16(bigEndian ? v >> 16 : v & 0xFFFF));
        put16(quint16(bigEndian ? v & 0xFFFF : v >> 16));
    };
    tiff.append(bigEndian ? "MM" : "II");
    put16(42);
    put32(8);
    put16(1);  // one entry
    put16(tag);
    put16(type);
    put32(1);
    put16(value);
    put16(0);
    put32(0);  // no further directory
    return tiff;
}

} // namespace

class TestOrientation : public QObject
{
    Q_OBJECT

private slots:
    void turns_upright_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QStringList>("upright");
        QTest::addColumn<QRect>("twoByOneRegion");  // what covers an upright corner 2 wide, 1 high
        QTest::newRow("1 as stored") << 1 << QStringList{"abcd", "efgh", "ijkl"} << QRect(0, 0, 2, 1);
        QTest::newRow("2 mirrored") << 2 << QStringList{"dcba", "hgfe", "lkji"} << QRect(2, 0, 2, 1);
        QTest::newRow("3 half turn") << 3 << QStringList{"lkji", "hgfe", "dcba"} << QRect(2, 2, 2, 1);
        QTest::newRow("4 upside down mirror") << 4 << QStringList{"ijkl", "efgh", "abcd"} << QRect(0, 2, 2, 1);
        QTest::newRow("5 transposed") << 5 << QStringList{"aei", "bfj", "cgk", "dhl"} << QRect(0, 0, 1, 2);
        QTest::newRow("6 quarter clockwise, the upright phone")
            << 6 << QStringList{"iea", "jfb", "kgc", "lhd"} << QRect(0, 1, 1, 2);
        QTest::newRow("7 transverse") << 7 << QStringList{"lhd", "kgc", "jfb", "iea"} << QRect(3, 1, 1, 2);
        QTest::newRow("8 quarter anticlockwise") << 8 << QStringList{"dhl", "cgk", "bfj", "aei"} << QRect(3, 0, 1, 2);
    }

    void turns_upright()
    {
        QFETCH(int, tag);
        QFETCH(QStringList, upright);
        QFETCH(QRect, twoByOneRegion);
        const Orientation orientation = picture::orientationFromTag(tag);
        const QImage stored = drawn(Stored);
        const QSize size = stored.size();

        QCOMPARE(picture::uprightSize(size, orientation), drawn(upright).size());
        // A box larger than the picture shows all of it.
        QCOMPARE(picture::storedRegion(size, orientation, QRect(0, 0, 10, 10)), stored.rect());
        QCOMPARE(picture::upright(stored, orientation), drawn(upright));

        const QRect region = picture::storedRegion(size, orientation, QRect(0, 0, 2, 1));
        QCOMPARE(region, twoByOneRegion);
        QCOMPARE(picture::upright(stored.copy(region), orientation), drawn({upright.first().left(2)}));

        // A part anywhere in the upright picture comes from the stored pixels
        // that turn into it.
        const QImage whole = drawn(upright);
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x + 1 < whole.width(); ++x) {
                const QRect part(x, y, 2, 1);
                const QImage got = picture::upright(stored.copy(picture::storedRegion(size, orientation, part)),
                                                    orientation);
                QVERIFY2(got == whole.copy(part), qPrintable(QStringLiteral("at %1, %2").arg(x).arg(y)));
            }
    }

    // The part asked for moves into the picture; it never reaches past it.
    void parts_stay_within_the_picture_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QRect>("wanted");
        QTest::addColumn<QRect>("part");  // in the upright picture, 4 x 3 as stored
        QTest::newRow("inside") << 1 << QRect(1, 1, 2, 2) << QRect(1, 1, 2, 2);
        QTest::newRow("past the right and bottom") << 1 << QRect(3, 5, 2, 2) << QRect(2, 1, 2, 2);
        QTest::newRow("before the left and top") << 1 << QRect(-4, -1, 2, 2) << QRect(0, 0, 2, 2);
        QTest::newRow("wider than the picture") << 1 << QRect(2, 1, 9, 2) << QRect(0, 1, 4, 2);
        QTest::newRow("larger than the picture") << 1 << QRect(5, 5, 9, 9) << QRect(0, 0, 4, 3);
        QTest::newRow("turned: upright 3 x 4") << 6 << QRect(3, 5, 2, 2) << QRect(1, 2, 2, 2);
        QTest::newRow("no box") << 1 << QRect(2, 2, 0, 0) << QRect(2, 2, 0, 0);
    }

    void parts_stay_within_the_picture()
    {
        QFETCH(int, tag);
        QFETCH(QRect, wanted);
        QFETCH(QRect, part);
        QCOMPARE(picture::uprightPart(QSize(4, 3), picture::orientationFromTag(tag), wanted), part);
    }

    // A picture read a quarter the size (each pixel for 4 x 4 stored ones) of
    // 5 x 6 stored pixels has a short last column of 1 and row of 2: 3
    // columns and 2 rows short of the grid. Once upright, that shortfall is
    // before the first pixel wherever the stored right or bottom edge turns
    // into the upright left or top.
    void reduced_grid_starts_where_the_short_edge_turns_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QPoint>("lead");
        QTest::newRow("1 as stored") << 1 << QPoint(0, 0);
        QTest::newRow("2 mirrored: the short column on the left") << 2 << QPoint(3, 0);
        QTest::newRow("3 half turn: short column and row first") << 3 << QPoint(3, 2);
        QTest::newRow("4 upside down: the short row on top") << 4 << QPoint(0, 2);
        QTest::newRow("5 transposed") << 5 << QPoint(0, 0);
        QTest::newRow("6 quarter clockwise: the short row on the left") << 6 << QPoint(2, 0);
        QTest::newRow("7 transverse: short row on the left, column on top") << 7 << QPoint(2, 3);
        QTest::newRow("8 quarter anticlockwise: the short column on top") << 8 << QPoint(0, 3);
    }

    void reduced_grid_starts_where_the_short_edge_turns()
    {
        QFETCH(int, tag);
        QFETCH(QPoint, lead);
        QCOMPARE(picture::uprightLead(QSize(5, 6), picture::orientationFromTag(tag), 4), lead);
    }

    void tag_values_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<Orientation>("orientation");
        QTest::newRow("0, not a tag value") << 0 << Orientation::TopLeft;
        QTest::newRow("1") << 1 << Orientation::TopLeft;
        QTest::newRow("8") << 8 << Orientation::LeftBottom;
        QTest::newRow("9, past the last") << 9 << Orientation::TopLeft;
        QTest::newRow("-1") << -1 << Orientation::TopLeft;
    }

    void tag_values()
    {
        QFETCH(int, tag);
        QFETCH(Orientation, orientation);
        QCOMPARE(picture::orientationFromTag(tag), orientation);
    }

    void reads_exif_data()
    {
        QTest::addColumn<QByteArray>("exif");
        QTest::addColumn<Orientation>("orientation");
        const QByteArray lead("Exif\0\0", 6);
        QTest::newRow("JPEG APP1, big-endian") << lead + exifWith(true, 0x0112, 3, 6) << Orientation::RightTop;
        QTest::newRow("JPEG APP1, little-endian") << lead + exifWith(false, 0x0112, 3, 8) << Orientation::LeftBottom;
        QTest::newRow("PNG eXIf, without the lead") << exifWith(false, 0x0112, 3, 3) << Orientation::BottomRight;
        QTest::newRow("no orientation entry") << exifWith(true, 0x010F, 3, 6) << Orientation::TopLeft;
        QTest::newRow("value out of range") << exifWith(true, 0x0112, 3, 200) << Orientation::TopLeft;
        QTest::newRow("cut off in its entry") << exifWith(true, 0x0112, 3, 6).left(14) << Orientation::TopLeft;
        QTest::newRow("empty") << QByteArray() << Orientation::TopLeft;
        QTest::newRow("text") << QByteArray("not an exif block at all") << Orientation::TopLeft;
    }

    void reads_exif()
    {
        QFETCH(QByteArray, exif);
        QFETCH(Orientation, orientation);
        QCOMPARE(picture::exifOrientation(exif), orientation);
    }
};

QTEST_MAIN(TestOrientation)
#include "tst_orientation.moc"
