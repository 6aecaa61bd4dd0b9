// TGA: against ImageMagick's decode of files it writes in every type, against
// hand-made files where ImageMagick writes no such thing, and refusals of
// cut, damaged and oversized files.
#include "PictureFiles.h"
#include "PictureInput.h"
#include "ReaderChecks.h"
#include "Reference.h"

#include <QTest>

using namespace readerchecks;

namespace {

const QSize Shown(181, 149);

// An 18-byte header, then `rest` (colour map and pixels).
QByteArray tga(int type, int width, int height, int depth, int descriptor, const QByteArray &rest,
               int mapLength = 0, int mapDepth = 0)
{
    QByteArray header(18, '\0');
    header[1] = char(mapLength ? 1 : 0);
    header[2] = char(type);
    header[5] = char(mapLength & 0xFF);
    header[6] = char(mapLength >> 8);
    header[7] = char(mapDepth);
    header[12] = char(width & 0xFF);
    header[13] = char(width >> 8);
    header[14] = char(height & 0xFF);
    header[15] = char(height >> 8);
    header[16] = char(depth);
    header[17] = char(descriptor);
    return header + rest;
}

} // namespace

class TestTgaReader : public QObject
{
    Q_OBJECT

    TempFiles m_files;

    QString made(const QString &name, const QStringList &options)
    {
        const QString path = m_files.path(name);
        reference::run("convert", QStringList{m_files.path("base.png")} + options + QStringList{path});
        return path;
    }

private slots:
    void initTestCase()
    {
        QImage base = pattern(QSize(300, 200)).convertToFormat(QImage::Format_ARGB32);
        for (int y = 20; y < 120; ++y)
            for (int x = 30; x < 150; ++x)
                base.setPixel(x, y, qRgba(x, y, 0, x - 30));
        m_files.write("base.png", encode(base, "png"));
    }

    void shows_what_imagemagick_shows_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QRect>("part");

        const QRect corner(QPoint(0, 0), Shown);
        const QRect inside(37, 21, Shown.width(), Shown.height());
        const QStringList opaque{"-alpha", "off"};
        // ImageMagick would write a picture of few colours with a colour map.
        const QStringList trueColour{"-alpha", "off", "-type", "TrueColor"};
        QTest::newRow("true colour, 24 bits") << made("rgb.tga", trueColour) << corner;
        QTest::newRow("true colour, 24 bits, a part away from the corner") << m_files.path("rgb.tga") << inside;
        QTest::newRow("true colour with alpha, 32 bits") << made("rgba.tga", {"-type", "TrueColorAlpha"}) << corner;
        QTest::newRow("run-length true colour") << made("rle.tga", trueColour + QStringList{"-compress", "RLE"}) << inside;
        QTest::newRow("run-length with alpha") << made("rle-alpha.tga", {"-type", "TrueColorAlpha", "-compress", "RLE"}) << corner;
        QTest::newRow("grey") << made("grey.tga", opaque + QStringList{"-colorspace", "gray"}) << corner;
        QTest::newRow("run-length grey")
            << made("rle-grey.tga", opaque + QStringList{"-colorspace", "gray", "-compress", "RLE"}) << corner;
        QTest::newRow("colour map") << made("mapped.tga", opaque + QStringList{"-type", "Palette"}) << corner;
        QTest::newRow("run-length colour map")
            << made("rle-mapped.tga", opaque + QStringList{"-type", "Palette", "-compress", "RLE"}) << inside;
        QTest::newRow("stored top down") << made("topdown.tga", trueColour + QStringList{"-orient", "TopLeft"}) << corner;
        QTest::newRow("run-length, stored top down")
            << made("rle-topdown.tga", trueColour + QStringList{"-orient", "TopLeft", "-compress", "RLE"}) << inside;
    }

    void shows_what_imagemagick_shows()
    {
        QFETCH(QString, path);
        QFETCH(QRect, part);
        // ImageMagick hands rows over in the order they are stored, and
        // turns them as the header says only when asked to.
        const QImage want = reference::magick(path, part, {"-auto-orient"});

        const auto reads = readAfterEachFill([&] { return picture::load(path, part); }, {0xA5, 0x5A});
        QCOMPARE(reads.first.error, QString());
        const QString difference = reference::difference(reads.first.picture, want, 0);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QVERIFY2(reads.difference.isEmpty(), qPrintable(reads.difference));
    }

    void hand_made_files_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QImage>("seen");

        // 5 bits a colour, little-endian: 0x7C00 red, 0x03E0 green, 0x001F blue;
        // 16 = 16 × 255 / 31 = 131.6, so 132.
        const QByteArray fiveBit("\x00\x7C" "\xE0\x03" "\x10\x00", 6);
        QTest::newRow("15 bits") << tga(2, 3, 1, 15, 0, fiveBit)
                                 << pixelsOf({qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 132)});
        QTest::newRow("16 bits, the top bit alpha")
            << tga(2, 3, 1, 16, 1, QByteArray("\x00\xFC" "\xE0\x03" "\x10\x80", 6))
            << pixelsOf({qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 0), qRgba(0, 0, 132, 255)});
        // Grey and alpha a byte each, as Pillow writes "LA"; without alpha
        // bits in the descriptor the second byte is not taken for alpha.
        QTest::newRow("grey with alpha, 16 bits")
            << tga(3, 2, 1, 16, 8, QByteArray("\x40\x80" "\xC8\xFF", 4))
            << pixelsOf({qRgba(64, 64, 64, 128), qRgba(200, 200, 200, 255)});
        QTest::newRow("run-length grey with alpha")
            << tga(11, 3, 1, 16, 8, QByteArray("\x81\x20\x10" "\x00\x90\x00", 6))
            << pixelsOf({qRgba(32, 32, 32, 16), qRgba(32, 32, 32, 16), qRgba(144, 144, 144, 0)});
        QTest::newRow("16-bit grey without alpha bits") << tga(3, 1, 1, 16, 0, QByteArray("\x40\x00", 2))
                                                        << pixelsOf({qRgb(64, 64, 64)});
        QTest::newRow("stored right to left")
            << tga(2, 2, 1, 24, 0x10, QByteArray("\xFF\x00\x00" "\x00\x00\xFF", 6))
            << pixelsOf({qRgb(255, 0, 0), qRgb(0, 0, 255)});
        QTest::newRow("an index off the colour map shows black")
            << tga(1, 2, 1, 8, 0, QByteArray("\xFF\xFF\xFF" "\x00\x05", 5), 1, 24)
            << pixelsOf({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        // Two rows of two, bottom row first: a run of three green pixels
        // that goes on into the top row, then one blue pixel.
        QTest::newRow("a run crossing rows")
            << tga(10, 2, 2, 24, 0, QByteArray("\x82\x00\xFF\x00" "\x00\xFF\x00\x00", 8))
            << pixelsOf({qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(0, 255, 0), qRgb(0, 255, 0)}, 2);
    }

    void hand_made_files()
    {
        QFETCH(QByteArray, file);
        QFETCH(QImage, seen);
        const picture::Loaded loaded = picture::load(m_files.write("hand.tga", file), Shown);
        QCOMPARE(loaded.error, QString());
        const QString difference = reference::difference(loaded.picture.copy(QRect(QPoint(0, 0), seen.size())), seen, 0);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void refuses_bad_files_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");

        const QByteArray topDown = m_files.bytes("topdown.tga");
        QTest::newRow("cut within the shown rows") << topDown.left(topDown.size() / 3) << "incomplete";
        // Its top rows come last, so cutting its last row is enough.
        QTest::newRow("stored bottom up, cut in its last row")
            << m_files.bytes("rgb.tga").chopped(1000) << "incomplete";
        const QByteArray rle = m_files.bytes("rle-topdown.tga");
        QTest::newRow("run-length, cut within the shown rows") << rle.left(rle.size() / 3) << "incomplete";
        QTest::newRow("header bomb: 65535 x 65535 with no data") << tga(2, 65535, 65535, 32, 8, {}) << "incomplete";
        QTest::newRow("run-length header bomb: 10000 x 9000 with no data")
            << tga(10, 10000, 9000, 32, 8, {}) << "incomplete";
        QTest::newRow("run-length beyond 100 megapixels") << tga(10, 65535, 65535, 24, 0, {}) << "megapixels";
        QTest::newRow("no pixels") << tga(2, 0, 10, 24, 0, QByteArray(30, '\0')) << "not a picture";
        QTest::newRow("colour map cut") << tga(1, 2, 1, 8, 0, QByteArray("\xFF\xFF", 2), 200, 24) << "incomplete";
    }

    // Refused, naming the file, and cheaply: a header is not believed before
    // the rows it claims are there.
    void refuses_bad_files()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        QCOMPARE(refusedCheaply(m_files.write("refused.tga", file), Shown, reason), QString());
    }
};

QTEST_MAIN(TestTgaReader)
#include "tst_tgareader.moc"
