// The BMP reader against hand-built files with hand-worked pixels, and
// against ImageMagick's decode of the files ImageMagick writes.
#include "ReaderChecks.h"
#include "Reference.h"
#include "TestProfiles.h"
#include "PictureInput.h"
#include "Readers.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <limits>
#include <vector>

using picture::StoredPicture;

namespace {

// Every read asks for this region from the picture's top-left corner. Pictures smaller than it
// come back whole; larger ones are cut to its 181 by 149 pixels.
const QSize Shown(181, 149);
// Pixels that an RLE jump or an early end never reaches stay fully transparent black. The expected
// images use this value for them.
const QRgb T = qRgba(0, 0, 0, 0);  // a pixel the file skips
const QRgb Red = qRgb(255, 0, 0), Green = qRgb(0, 255, 0), Blue = qRgb(0, 0, 255), White = qRgb(255, 255, 255),
           Black = qRgb(0, 0, 0);

// BMP stores every multi-byte field little-endian, so each header field goes through le16 or le32
// whatever the host's byte order.
QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// Each int is cut to one byte, so callers give values from 0 to 255.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// Uncompressed rows in file order, each padded to whole 32-bit words.
QByteArray rows(std::initializer_list<QByteArray> list)
{
    QByteArray data;
    // Each row is taken by value, so the padding never touches the caller's list. For example, a
    // 3-byte row gains one zero byte and a 6-byte row gains two.
    for (QByteArray row : list) {
        while (row.size() % 4)
            row.append('\0');
        data += row;
    }
    return data;
}

// Palette entries; OS/2 1.x files store three bytes an entry, the rest four.
QByteArray palette(std::initializer_list<QRgb> colours, int entryBytes = 4)
{
    QByteArray p;
    for (QRgb c : colours) {
        // Entries go in blue, green, red order. Four-byte entries end with a zero byte, so a
        // three-colour palette is 12 bytes, or 9 in OS/2 1.x form.
        p += bytes({qBlue(c), qGreen(c), qRed(c)});
        if (entryBytes == 4)
            p.append('\0');
    }
    return p;
}

// A BMP file made field by field, as the format lays it out.
struct BmpFile
{
    // The header sizes used here are 12, 16, 40, 52, 56, 64, 108 and 124. build() lays out fields
    // only up to each size and pads the rest with zeros.
    quint32 headerSize = 40;
    qint32 width = 1, height = 1;
    quint16 bits = 24;
    quint32 compression = 0;
    quint32 coloursUsed = 0;
    std::vector<quint32> masks;  // inside a V2 or later header, after a 40-byte one
    QByteArray palette;
    QByteArray data;
    QByteArray profile;  // a V5 header's embedded profile, placed after the pixels

    // build() produces the file header, the info header, then the palette, the pixels and the
    // profile. Example: a 40-byte header with 2x2 24-bit pixels has two 8-byte padded rows, so the
    // pixel offset is 14 + 40 = 54 and the file size is 70.
    QByteArray build() const
    {
        QByteArray info;
        QByteArray maskBytes;
        for (quint32 m : masks)
            maskBytes += le32(m);
        if (headerSize == 12) {
            // The 12-byte header holds width and height in 16 bits each, with no compression or
            // colour count.
            info = le32(12) + le16(quint16(width)) + le16(quint16(height)) + le16(1) + le16(bits);
        } else {
            // These 16 bytes are all a 16-byte OS/2 2.x header holds. Larger sizes add the next 24
            // bytes below.
            info = le32(headerSize) + le32(quint32(width)) + le32(quint32(height)) + le16(1) + le16(bits);
            if (headerSize > 16)
                info += le32(compression) + le32(quint32(data.size())) + le32(2835) + le32(2835) + le32(coloursUsed)
                        + le32(0);
            // From 52 bytes up, the masks sit at byte 40 inside the header. leftJustified then
            // pads the header or cuts it to its stated size.
            if (headerSize >= 52)
                info += maskBytes;
            // The true flag truncates as well as pads. A headerSize of 20 therefore leaves only
            // the first 20 of the 40 bytes built, which is what the unknown-size refusal test
            // needs.
            info = info.leftJustified(int(headerSize), '\0', true);
            if (!profile.isEmpty()) {
                // This writes the V5 colour-space field at byte 56 with a fixed marker value, then
                // the profile's offset and size at bytes 112 and 116.
                info.replace(56, 4, le32(0x4D424544));
                // The offset counts from the start of the info header, not the file. It leaves out
                // the 14-byte file header and points just past the pixels.
                info.replace(112, 8, le32(quint32(info.size() + palette.size() + data.size())) + le32(quint32(profile.size())));
            }
            // With a 40-byte header, bit-field masks follow the header outside it, so they also
            // push the pixel offset back.
            if (headerSize == 40)
                info += maskBytes;
        }
        // The pixel offset covers any masks, because they are counted in info by this point.
        const quint32 offset = quint32(14 + info.size() + palette.size());
        return "BM" + le32(offset + quint32(data.size() + profile.size())) + le32(0) + le32(offset) + info + palette + data
               + profile;
    }
};

BmpFile bmp(quint32 headerSize, qint32 width, qint32 height, quint16 bits, quint32 compression = 0)
{
    BmpFile f;
    f.headerSize = headerSize;
    f.width = width;
    f.height = height;
    f.bits = bits;
    f.compression = compression;
    return f;
}

QImage image(int width, std::initializer_list<QRgb> pixels)
{
    // Integer division drops any pixels left over after the last whole row.
    const int height = int(pixels.size()) / width;
    QImage result(width, height, QImage::Format_ARGB32);
    auto it = pixels.begin();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            result.setPixel(x, y, *it++);
    return result;
}

// The read goes through an in-memory QBuffer. readBmp returns an empty string on success and
// otherwise a message the tests search for a reason in.
QString read(const QByteArray &file, StoredPicture &out)
{
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    return picture::readBmp(buffer, QRect(QPoint(0, 0), Shown), out);
}

} // namespace

class TestBmpReader : public QObject
{
    Q_OBJECT

private slots:
    void handBuilt_data();
    void handBuilt();
    void refused_data();
    void refused();
    void readsOnlyTheShownRows();
    void madeByImageMagick_data();
    void madeByImageMagick();
    void embeddedProfileShowsInSrgb();
    void pastThePaletteIsTheSameEveryTime();
};

void TestBmpReader::handBuilt_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QImage>("expected");
    QTest::addColumn<QByteArray>("profile");

    const QRgb c1 = qRgb(10, 20, 30);
    {
        // The 12-byte header has no colour count, so the reader must size the two-entry, 3-byte
        // palette itself. Index 7 lies past it and reads as black.
        BmpFile f = bmp(12, 3, 1, 8, 0);
        f.palette = palette({Red, Green}, 3);
        f.data = rows({bytes({1, 0, 7})});
        QTest::newRow("OS/2 1.x, 8 bits, short 3-byte palette, index past it") << f.build() << image(3, {Green, Red, Black}) << QByteArray();
    }
    {
        BmpFile f = bmp(16, 2, 2, 24, 0);
        // Bottom-up rows: the first stored row is the bottom one. The bytes 30, 20, 10 are blue,
        // green, red, so they give c1.
        f.data = rows({bytes({255, 0, 0, 255, 255, 255}), bytes({0, 0, 255, 30, 20, 10})});
        QTest::newRow("OS/2 2.x 16-byte, 24 bits, bottom-up") << f.build() << image(2, {Red, c1, Blue, White}) << QByteArray();
    }
    {
        BmpFile f = bmp(64, 3, 1, 4, 0);
        f.coloursUsed = 2;
        f.palette = palette({qRgb(0, 0, 128), qRgb(255, 255, 0)});
        // Each byte holds two pixels, high nibble first: 0x10 0x10 gives indexes 1, 0, 1. The
        // fourth nibble lies past the width.
        f.data = rows({bytes({0x10, 0x10})});
        QTest::newRow("OS/2 2.x 64-byte, 4 bits, 2 colours")
            << f.build() << image(3, {qRgb(255, 255, 0), qRgb(0, 0, 128), qRgb(255, 255, 0)}) << QByteArray();
    }
    {
        BmpFile f = bmp(40, 4, 1, 8, 0);
        f.coloursUsed = 2;
        f.palette = palette({c1, Blue});
        f.data = rows({bytes({0, 1, 2, 255})});
        QTest::newRow("8 bits, indexes past a 2-colour palette are black") << f.build() << image(4, {c1, Blue, Black, Black}) << QByteArray();
    }
    {
        BmpFile f = bmp(40, 10, 1, 1, 0);
        f.palette = palette({Red, Blue});
        // 0xB0 0x40 are the bits 1011 0000 01, most significant bit first. Index 1 is Blue.
        f.data = rows({bytes({0xB0, 0x40})});
        QTest::newRow("1 bit") << f.build() << image(10, {Blue, Red, Blue, Blue, Red, Red, Red, Red, Red, Blue}) << QByteArray();
    }
    {
        BmpFile f = bmp(40, 2, -2, 24, 0);
        f.data = rows({bytes({0, 0, 255, 0, 255, 0}), bytes({255, 0, 0, 255, 255, 255})});
        QTest::newRow("24 bits, top-down (negative height)") << f.build() << image(2, {Red, Green, Blue, White}) << QByteArray();
    }
    {
        BmpFile f = bmp(40, 3, 1, 16, 0);
        // 0x0210 has red 0, green 16 and blue 16 in its 5-bit fields. 16 * 255 / 31 = 131.6, which
        // rounds to 132.
        f.data = rows({le16(0x7C00) + le16(0x0210) + le16(0x7FFF)});
        QTest::newRow("16 bits 5-5-5: 31 is 255, 16 is 132") << f.build() << image(3, {Red, qRgb(0, 132, 132), White}) << QByteArray();
    }
    {
        BmpFile f = bmp(40, 3, 1, 16, 3);
        f.masks = {0xF800, 0x07E0, 0x001F};
        f.data = rows({le16(0xF800) + le16(0x0020) + le16(0x001F)});
        QTest::newRow("16 bits 5-6-5 bit fields: green 1 of 63 is 4") << f.build() << image(3, {Red, qRgb(0, 4, 0), Blue}) << QByteArray();
    }
    {
        BmpFile f = bmp(52, 2, 1, 16, 3);
        f.masks = {0xF800, 0x07E0, 0x001F};
        f.data = rows({le16(0xFFFF) + le16(0x07E0)});
        QTest::newRow("V2 52-byte header, masks inside it") << f.build() << image(2, {White, Green}) << QByteArray();
    }
    {
        BmpFile f = bmp(40, 2, 1, 32, 0);
        f.data = rows({bytes({30, 20, 10, 0, 0, 0, 0, 0x7F})});
        QTest::newRow("32 bits plain: fourth byte is padding, opaque") << f.build() << image(2, {c1, Black}) << QByteArray();
    }
    {
        BmpFile f = bmp(40, 2, 1, 32, 3);
        f.masks = {0xFFE00000, 0x001FFC00, 0x000003FF};
        // 0x00100200 holds green 1024 of 2047 and blue 512 of 1023. Both scale to about 127.6,
        // which rounds to 128.
        f.data = rows({le32(0xFFE00000) + le32(0x00100200)});
        QTest::newRow("32 bits 11-11-10 bit fields") << f.build() << image(2, {Red, qRgb(0, 128, 128)}) << QByteArray();
    }
    {
        BmpFile f = bmp(56, 1, 1, 32, 3);
        f.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        // This is a single pixel of 4 bytes, already word-aligned: alpha 0x80, red 0x10, green
        // 0x20, blue 0x30.
        f.data = le32(0x80102030);
        QTest::newRow("V3 56-byte header with alpha mask") << f.build() << image(1, {qRgba(16, 32, 48, 128)}) << QByteArray();
    }
    {
        BmpFile f = bmp(108, 2, 1, 16, 3);
        f.masks = {0x0F00, 0x00F0, 0x000F, 0xF000};
        // The 4-bit alpha 8 scales to 8 * 255 / 15 = 136.
        f.data = rows({le16(0x8F00) + le16(0xF0F0)});
        QTest::newRow("V4, 16 bits 4-4-4-4 with alpha") << f.build() << image(2, {qRgba(255, 0, 0, 136), Green}) << QByteArray();
    }
    {
        BmpFile f = bmp(40, 1, 1, 32, 6);
        f.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        f.data = le32(0x00FFFFFF);
        QTest::newRow("alpha bit fields after a 40-byte header") << f.build() << image(1, {qRgba(255, 255, 255, 0)}) << QByteArray();
    }
    {
        BmpFile f = bmp(124, 1, 1, 24, 0);
        f.data = rows({bytes({0, 0, 255})});
        f.profile = QByteArray("a colour profile's bytes");
        QTest::newRow("V5 with an embedded profile") << f.build() << image(1, {Red}) << f.profile;
    }
    {
        BmpFile f = bmp(40, 4, 2, 8, 1);
        f.palette = palette({Red, Green, Blue});
        // The run of 6 Greens fills the 4-pixel bottom row, and its last two are dropped at the
        // row's end. After an end-of-line, 3 literal pixels follow with one pad byte. The
        // end-of-picture leaves the fourth top pixel at T.
        f.data = bytes({6, 1, 0, 0, 0, 3, 0, 1, 2, 0, 0, 1});
        QTest::newRow("RLE8: run past the row cut, early end of picture")
            << f.build() << image(4, {Red, Green, Blue, T, Green, Green, Green, Green}) << QByteArray();
    }
    {
        BmpFile f = bmp(40, 3, 2, 8, 1);
        f.palette = palette({Red, Green, Blue});
        // One Red is written at the bottom row's x = 0. The jump of (1, 1) moves right one and up
        // one row, to x = 2 of the top row, where Blue goes.
        f.data = bytes({1, 0, 0, 2, 1, 1, 1, 2, 0, 1});
        QTest::newRow("RLE8: jump leaves pixels transparent") << f.build() << image(3, {T, T, Blue, Red, T, T}) << QByteArray();
    }
    {
        BmpFile f = bmp(40, 5, 1, 4, 2);
        f.palette = palette({Red, Green, Blue, White});
        // The 3 literal nibbles 1, 2, 3 fill 2 bytes, so no padding follows. The run of 2
        // alternates the nibbles 0 and 1 of 0x01.
        f.data = bytes({0, 3, 0x12, 0x30, 2, 0x01, 0, 1});
        QTest::newRow("RLE4: odd literal and alternating run") << f.build() << image(5, {Green, Blue, White, Red, Green}) << QByteArray();
    }
}

void TestBmpReader::handBuilt()
{
    QFETCH(QByteArray, file);
    QFETCH(QImage, expected);
    QFETCH(QByteArray, profile);
    StoredPicture out;
    // An empty string means success. Every picture here is smaller than Shown, so the region is
    // the whole picture.
    QCOMPARE(read(file, out), QString());
    QCOMPARE(out.size, expected.size());
    QCOMPARE(out.region, QRect(QPoint(0, 0), expected.size()));
    QCOMPARE(out.model, picture::ColourModel::Rgb);
    QCOMPARE(out.pixels, expected);
    QCOMPARE(out.iccProfile, profile);
}

void TestBmpReader::refused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");

    BmpFile rgb = bmp(40, 2, 2, 24, 0);
    rgb.data = rows({bytes({255, 0, 0, 255, 255, 255}), bytes({0, 0, 255, 30, 20, 10})});
    // Dropping the last 8 bytes removes the last stored row, which is the picture's top row.
    QTest::newRow("bottom-up rows cut off") << rgb.build().chopped(8) << "incomplete";
    QTest::newRow("header cut off") << rgb.build().left(30) << "incomplete";
    // Found by fuzzing: the shown rows' place in the file lies past what
    // 64 bits count (2^31 - 1 rows of 8 GB each).
    BmpFile vast = bmp(40, std::numeric_limits<qint32>::max(), std::numeric_limits<qint32>::max(), 32, 0);
    vast.data = rgb.data;
    QTest::newRow("rows claimed past any file's end") << vast.build() << "incomplete";
    // Only the two signature bytes change; every other byte is that of a good file.
    QTest::newRow("not a BMP") << QByteArray("BX") + rgb.build().mid(2) << "damaged";

    BmpFile zero = rgb;
    zero.width = 0;
    QTest::newRow("no width") << zero.build() << "damaged";

    BmpFile unknown = rgb;
    unknown.headerSize = 20;
    QTest::newRow("unknown header size") << unknown.build() << "damaged";

    BmpFile jpeg = rgb;
    jpeg.compression = 4;
    QTest::newRow("JPEG inside") << jpeg.build() << "JPEG picture, which";

    // In a 64-byte OS/2 2.x header, compression 3 with 1 bit a pixel is the OS/2 Huffman coding,
    // not bit fields.
    BmpFile huffman = bmp(64, 8, 1, 1, 3);
    huffman.data = rows({bytes({0})});
    QTest::newRow("OS/2 Huffman") << huffman.build() << "OS/2 way (Huffman)";

    BmpFile rle = bmp(40, 3, 2, 8, 1);
    rle.palette = palette({Red});
    // After a run of three Reds and an end-of-line, a single stray byte is all that is left. The
    // top row never arrives and no end-of-picture is met.
    rle.data = bytes({3, 0, 0, 0, 3});
    QTest::newRow("RLE8 ends before the shown rows") << rle.build() << "incomplete";
    // RLE rows may only run bottom-up, so a negative height is refused as damaged.
    rle.height = -2;
    QTest::newRow("RLE8 top-down") << rle.build() << "damaged";

    // This copy takes the top-down height along, so it is set back to 2. That way only the bit
    // depth is wrong for RLE8.
    BmpFile wrongBits = rle;
    wrongBits.height = 2;
    wrongBits.bits = 24;
    QTest::newRow("RLE8 with 24 bits") << wrongBits.build() << "damaged";
}

void TestBmpReader::refused()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    StoredPicture out;
    const QString error = read(file, out);
    // The reason only has to appear somewhere in the message. On failure the whole message is
    // printed.
    QVERIFY2(error.contains(reason), qPrintable(error));
}

// A top-down file cut below the shown rows still shows every shown pixel;
// cut within them, it is refused.
void TestBmpReader::readsOnlyTheShownRows()
{
    // There are 300 top-down rows, each a 1-pixel row whose red is y % 256 and which is padded to
    // 4 bytes.
    BmpFile f = bmp(40, 1, -300, 24, 0);
    for (int y = 0; y < 300; ++y)
        f.data += rows({bytes({0, 0, y % 256})});
    const QByteArray whole = f.build();
    const int rowBytes = 4;

    StoredPicture out;
    // Cutting 100 rows leaves 200, still more than the 149 shown, so the last shown row's red is
    // 148.
    QCOMPARE(read(whole.chopped(rowBytes * 100), out), QString());
    QCOMPARE(out.region, QRect(0, 0, 1, Shown.height()));
    QCOMPARE(out.pixels.pixel(0, Shown.height() - 1), qRgb(Shown.height() - 1, 0, 0));

    StoredPicture cut;
    // Cutting 200 rows leaves 100, fewer than the 149 shown.
    QVERIFY(read(whole.chopped(rowBytes * 200), cut).contains("incomplete"));
}

void TestBmpReader::madeByImageMagick_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("tolerance");

    // A 300 by 200 gradient is blended with a blurred plasma. This gives smooth and busy areas
    // alike and is larger than Shown on both axes.
    const QStringList picture{"-size", "300x200", "gradient:#ff2000-#0040c0", "(", "-size", "300x200", "plasma:fractal",
                              "-blur", "0x2", ")", "-compose", "blend", "-define", "compose:args=40", "-composite"};
    QTest::newRow("V3 header, 24 bits") << picture << "BMP3:%1" << 0;
    QTest::newRow("OS/2 1.x header, 24 bits") << picture << "BMP2:%1" << 0;
    QTest::newRow("8-bit palette") << picture + QStringList{"-colors", "200", "-type", "Palette"} << "BMP3:%1" << 0;
    QTest::newRow("RLE8") << picture + QStringList{"-colors", "200", "-type", "Palette", "-compress", "RLE"} << "BMP3:%1" << 0;
    QTest::newRow("V5 32 bits with alpha")
        << picture + QStringList{"-alpha", "set", "-channel", "A", "-fx", "0.2+0.8*i/w", "+channel"} << "BMP:%1" << 0;
    // 5-6-5 samples may round differently on the way to 8 bits, so one level of difference is
    // allowed.
    QTest::newRow("16 bits 5-6-5") << picture + QStringList{"-define", "bmp:subtype=RGB565"} << "BMP:%1" << 1;
}

void TestBmpReader::madeByImageMagick()
{
    QFETCH(QStringList, options);
    QFETCH(QString, output);
    QFETCH(int, tolerance);
    QTemporaryDir dir;
    const QString path = dir.filePath("picture.bmp");
    // The BMP3:, BMP2: and BMP: prefixes choose which header ImageMagick writes.
    reference::run("convert", options + QStringList{output.arg(path)});

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    StoredPicture out;
    QCOMPARE(picture::readBmp(file, QRect(QPoint(0, 0), Shown), out), QString());
    QCOMPARE(out.size, QSize(300, 200));
    QCOMPARE(out.region, QRect(QPoint(0, 0), Shown));
    // The ImageMagick decode is cut to the same region the reader kept, 181 by 149.
    QCOMPARE(reference::difference(out.pixels, reference::magick(path, QRect(QPoint(0, 0), out.region.size())), tolerance), QString());
}

// A V5 header's profile reaches the colour conversion: an Adobe RGB picture
// loads as ImageMagick converts it to sRGB.
void TestBmpReader::embeddedProfileShowsInSrgb()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("adobe.bmp");
    const QString srgb = "/usr/share/color/icc/sRGB.icc";
    QFile adobe(dir.filePath("adobe.icc"));
    QVERIFY(adobe.open(QIODevice::WriteOnly));
    adobe.write(testprofiles::adobeRgbLike());
    adobe.close();
    // The first -profile tags the gradient as sRGB, and the second converts it to the Adobe-like
    // profile, which is then embedded in the file.
    reference::run("convert", {"-size", "300x200", "gradient:#ff2000-#0040c0", "-profile", srgb, "-profile",
                               adobe.fileName(), "BMP:" + path});
    const picture::Loaded loaded = picture::load(path, Shown);
    QCOMPARE(loaded.error, QString());
    // To Little CMS's sRGB, as the program converts.
    QFile lcmsSrgb(dir.filePath("srgb.icc"));
    QVERIFY(lcmsSrgb.open(QIODevice::WriteOnly));
    lcmsSrgb.write(testprofiles::srgb());
    lcmsSrgb.close();
    // The reference is converted to the same sRGB profile bytes the program uses, not to the
    // system file given to convert above.
    const QImage expected = reference::magick(path, QRect(QPoint(0, 0), Shown), {"-profile", lcmsSrgb.fileName()});
    QCOMPARE(reference::difference(loaded.picture, expected, 1), QString());
}

void TestBmpReader::pastThePaletteIsTheSameEveryTime()
{
    // The palette has 3 colours, but the indexes run x * 4, from 0 to 252, so every pixel after
    // the first points past it.
    BmpFile f = bmp(40, 64, 4, 8, 0);
    f.coloursUsed = 3;
    f.palette = palette({Red, Green, Blue});
    QByteArray row;
    for (int x = 0; x < 64; ++x)
        row.append(char(x * 4));
    f.data = rows({row, row, row, row});
    const QByteArray file = f.build();

    // The same read runs once after each of the four fill bytes. Any difference between the
    // results shows that pixels past the palette depend on what was in memory.
    const auto reads = readerchecks::readAfterEachFill(
        [&] {
            readerchecks::Read result;
            result.error = read(file, result.stored);
            return result;
        },
        {0x00, 0x55, 0xAA, 0xFF});
    QCOMPARE(reads.first.error, QString());
    QVERIFY2(reads.difference.isEmpty(), qPrintable(reads.difference));
    // Pixel 1 has index 4, past the 3-colour palette, so it must read as black on every run.
    QCOMPARE(reads.first.stored.pixels.pixel(1, 0), Black);
}

// The tests only read files and compare pixels, so they run without a GUI application.
QTEST_GUILESS_MAIN(TestBmpReader)
#include "tst_bmpreader.moc"
