// ICO: against ImageMagick's decode of icons it writes, BMP and PNG inside;
// the mask of transparent pixels and the choice of the largest picture by
// hand; refusals of cut, damaged and oversized icons.
#include "PictureFiles.h"
#include "PictureInput.h"
#include "ReaderChecks.h"
#include "Reference.h"

#include <QTest>
#include <QtEndian>

using namespace readerchecks;

namespace {

// The part size every load asks for: the first four data rows take it from the top-left corner,
// and the hand-built icons pass it to picture::load.
const QSize Shown(181, 149);

// Writes value low byte first into the given number of bytes, so le(1, 2) gives 01 00 and
// le(0x1234, 4) gives 34 12 00 00.
QByteArray le(quint32 value, int bytes)
{
    QByteArray out(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        out[i] = char(value >> (8 * i));
    return out;
}

// An icon of the given pictures, each given with its directory sides.
QByteArray icon(const QList<std::pair<int, QByteArray>> &pictures)
{
    // The six-byte header: a reserved 0, type 1 and the picture count.
    QByteArray directory = le(0, 2) + le(1, 2) + le(quint32(pictures.size()), 2);
    QByteArray data;
    // The pictures' bytes follow the header and one 16-byte entry per picture, so for two pictures
    // the first one starts at 6 + 32 = 38.
    const qint64 start = 6 + 16 * pictures.size();
    for (const auto &[side, bytes] : pictures) {
        // Each entry holds width and height bytes (side & 0xFF, so 256 is written as 0), zero
        // colour count and reserved bytes, 1 plane, 32 bits, then the byte count and the offset.
        // The offset grows with data, so pictures lie in directory order.
        directory += QByteArray(1, char(side & 0xFF)) + QByteArray(1, char(side & 0xFF)) + le(0, 2) + le(1, 2)
            + le(32, 2) + le(quint32(bytes.size()), 4) + le(quint32(start + data.size()), 4);
        data += bytes;
    }
    return directory + data;
}

// The first picture's bytes of an icon.
QByteArray firstPicture(const QByteArray &ico)
{
    // The first entry starts at 6, so its byte count is at 6 + 8 = 14 and its offset at 6 + 12 =
    // 18, as icon writes them.
    const auto size = qFromLittleEndian<quint32>(ico.constData() + 14);
    const auto offset = qFromLittleEndian<quint32>(ico.constData() + 18);
    return ico.mid(offset, size);
}

} // namespace

// Every test shares m_files, and later tests read icons that earlier ones wrote, so the tests
// depend on running in declaration order.
class TestIcoReader : public QObject
{
    Q_OBJECT

    TempFiles m_files;

    // Runs ImageMagick's convert from a file already in m_files to a new one named name, passing
    // the given options, and returns the new path.
    QString made(const QString &name, const QString &from, const QStringList &options)
    {
        const QString path = m_files.path(name);
        reference::run("convert", QStringList{m_files.path(from)} + options + QStringList{path});
        return path;
    }

private slots:
    // Only rows 8 to 39 of columns 4 to 199 get partial alpha, x / 4: column 100 gets 25. The 48 x
    // 48 copy keeps part of that band.
    void initTestCase()
    {
        QImage clear = pattern(QSize(256, 256)).convertToFormat(QImage::Format_ARGB32);
        for (int y = 8; y < 40; ++y)
            for (int x = 4; x < 200; ++x)
                clear.setPixel(x, y, qRgba(x, y, 0, x / 4));
        m_files.write("clear.png", encode(clear, "png"));
        m_files.write("opaque.png", encode(pattern(QSize(256, 256)), "png"));
        m_files.write("opaque48.png", encode(pattern(QSize(48, 48)), "png"));
        m_files.write("clear48.png", encode(clear.copy(0, 0, 48, 48), "png"));
    }

    // QTest runs each data function just before its test, so argb.ico and png.ico are made here,
    // before the later tests read them.
    void shows_what_imagemagick_shows_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QRect>("part");

        const QRect corner(QPoint(0, 0), Shown);
        QTest::newRow("BMP inside, 32 bits with alpha") << made("argb.ico", "clear48.png", {}) << corner;
        QTest::newRow("BMP inside, 4-bit palette") << made("palette.ico", "opaque48.png", {"-colors", "16"}) << corner;
        QTest::newRow("BMP inside, 8-bit palette") << made("palette8.ico", "opaque48.png", {"-colors", "200"}) << corner;
        QTest::newRow("PNG inside, 256 x 256") << made("png.ico", "clear.png", {}) << corner;
        // Reuses png.ico from the row above; this part runs from (60, 90) to (241, 239), inside
        // the 256 x 256 picture.
        QTest::newRow("PNG inside, a part away from the corner")
            << m_files.path("png.ico") << QRect(60, 90, Shown.width(), Shown.height());
    }

    void shows_what_imagemagick_shows()
    {
        QFETCH(QString, path);
        QFETCH(QRect, part);
        const QImage want = reference::magick(path, part);

        // Loads once for each fill value; the first read must match ImageMagick with tolerance 0,
        // and reads.difference must be empty.
        const auto reads = readAfterEachFill([&] { return picture::load(path, part); }, {0xA5, 0x5A});
        QCOMPARE(reads.first.error, QString());
        const QString difference = reference::difference(reads.first.picture, want, 0);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QVERIFY2(reads.difference.isEmpty(), qPrintable(reads.difference));
    }

    // A 1-bit picture of 2 x 2: palette black, white; rows bottom up, each
    // padded to 4 bytes; then the mask, set for the top-right pixel alone.
    void mask_makes_pixels_transparent()
    {
        // The height is 4, twice the 2 rows, because the picture's rows are followed by as many
        // mask rows. Bit 0x80 is a row's left pixel and 0x40 its right one.
        const QByteArray bitmap = le(40, 4) + le(2, 4) + le(4, 4) + le(1, 2) + le(1, 2) + QByteArray(24, '\0')
            + QByteArray("\0\0\0\0" "\xFF\xFF\xFF\0", 8)
            + QByteArray("\x40\0\0\0" "\x80\0\0\0", 8)    // bottom: black, white; top: white, black
            + QByteArray("\0\0\0\0" "\x40\0\0\0", 8);     // mask: bottom none; top: its right pixel
        // The directory gives side 2 to match the bitmap.
        const picture::Loaded loaded = picture::load(m_files.write("mask.ico", icon({{2, bitmap}})), Shown);
        QCOMPARE(loaded.error, QString());
        QCOMPARE(loaded.whole, QSize(2, 2));
        const QImage shown = loaded.picture.convertToFormat(QImage::Format_ARGB32);
        // Rows are stored bottom up, so y = 0 is the second stored row: white, then the pixel the
        // mask hides.
        QCOMPARE(shown.pixel(0, 0), qRgb(255, 255, 255));
        QCOMPARE(qAlpha(shown.pixel(1, 0)), 0);
        QCOMPARE(shown.pixel(0, 1), qRgb(0, 0, 0));
        QCOMPARE(shown.pixel(1, 1), qRgb(255, 255, 255));
    }

    // 32-bit pixels whose fourth bytes are all 0 come from before alpha:
    // the mask gives their shape. One such byte that is not 0 makes the
    // fourth bytes alpha, and the mask is not used.
    void mask_of_32_bit_pixels_without_alpha_data()
    {
        QTest::addColumn<char>("alpha");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        // With every fourth byte at 0, the left pixel is opaque and the right one, set in the
        // mask, has alpha 0.
        QTest::newRow("no alpha: the mask") << char(0) << 255 << 0;
        // With 0x80 in the fourth bytes, both pixels take that alpha even though the mask still
        // sets the right one.
        QTest::newRow("alpha") << char(0x80) << 0x80 << 0x80;
    }

    void mask_of_32_bit_pixels_without_alpha()
    {
        QFETCH(char, alpha);
        QFETCH(int, left);
        QFETCH(int, right);
        // 2 x 1, blue then red; the mask sets the right pixel.
        const QByteArray bitmap = le(40, 4) + le(2, 4) + le(2, 4) + le(1, 2) + le(32, 2) + QByteArray(24, '\0')
            + QByteArray("\xFF\0\0", 3) + alpha + QByteArray("\0\0\xFF", 3) + alpha
            + QByteArray("\x40\0\0\0", 4);
        // The header's height is 2, twice the one row, and the mask row 0x40 is padded to 4 bytes.
        const picture::Loaded loaded = picture::load(m_files.write("old.ico", icon({{2, bitmap}})), Shown);
        QCOMPARE(loaded.error, QString());
        const QImage shown = loaded.picture.convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(qAlpha(shown.pixel(0, 0)), left);
        QCOMPARE(qAlpha(shown.pixel(1, 0)), right);
        // Blue stays 255 in both cases, so only alpha depends on the fourth bytes.
        QCOMPARE(qBlue(shown.pixel(0, 0)), 255);
    }

    // The largest picture is shown, wherever it stands in the directory.
    void shows_the_largest_picture_data()
    {
        QTest::addColumn<bool>("largestFirst");
        QTest::newRow("largest first") << true;
        QTest::newRow("largest last") << false;
    }

    void shows_the_largest_picture()
    {
        QFETCH(bool, largestFirst);
        // Writes a 16 x 16 icon so the pair holds two pictures of different sizes.
        reference::run("convert", {m_files.path("opaque.png"), "-resize", "16x16", m_files.path("small.ico")});
        const QByteArray small = firstPicture(m_files.bytes("small.ico"));
        const QByteArray large = firstPicture(m_files.bytes("png.ico"));
        // The large picture gets side 0, which is how icon writes 256.
        const QByteArray both = largestFirst ? icon({{0, large}, {16, small}}) : icon({{16, small}, {0, large}});

        const picture::Loaded loaded = picture::load(m_files.write("both.ico", both), Shown);
        const picture::Loaded alone = picture::load(m_files.path("png.ico"), Shown);
        QCOMPARE(loaded.error, QString());
        QCOMPARE(loaded.whole, QSize(256, 256));
        // The pair must give exactly what png.ico gives alone, whichever entry comes first.
        QCOMPARE(loaded.picture, alone.picture);
    }

    void refuses_bad_files_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");

        // png.ico was written when the first data function ran.
        const QByteArray png = m_files.bytes("png.ico");
        QTest::newRow("cut in its picture") << png.left(png.size() / 2) << "incomplete";
        // Twelve bytes end inside the first 16-byte entry, which starts at 6.
        QTest::newRow("cut in its directory") << png.left(12) << "incomplete";
        const QByteArray bmp = firstPicture(m_files.bytes("argb.ico"));
        QTest::newRow("BMP inside, cut in its rows") << icon({{48, bmp.left(bmp.size() / 2)}}) << "incomplete";
        QByteArray pastEnd = png;
        // Sets the first entry's offset, at byte 18, far past the file's end.
        pastEnd.replace(18, 4, le(0x7FFFFFFF, 4));
        QTest::newRow("picture placed past the end") << pastEnd << "incomplete";
        QByteArray vast = png;
        // Sets the first entry's byte count, at byte 14, to 2^31.
        vast.replace(14, 4, le(0x80000000u, 4));
        QTest::newRow("picture of 2 GiB") << vast << "more than";
        QTest::newRow("PNG inside claiming 100000 x 100000")
            << icon({{0, pngClaiming(100000, 100000)}}) << "megapixels";
        QTest::newRow("BMP inside claiming 20000 x 20000 with 16 x 16 of data")
            << icon({{0, bmpClaiming(20000, 40000).mid(14)}}) << "incomplete";
        // An entry whose byte count is 0.
        QTest::newRow("an empty picture") << icon({{16, {}}}) << "damaged";
        // Sides whose rows, counted in 64 bits, would overflow.
        QTest::newRow("BMP inside of negative sides")
            << icon({{16, le(40, 4) + le(0xFFFFFFF0u, 4) + le(0x80000000u, 4) + le(1, 2) + le(32, 2) + QByteArray(24, '\0')}})
            << "damaged";
    }

    // Refused, naming the file, and cheaply.
    void refuses_bad_files()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        // refusedCheaply gives an empty string when the file is refused as expected and its error
        // holds reason.
        QCOMPARE(refusedCheaply(m_files.write("refused.ico", file), Shown, reason), QString());
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestIcoReader)
#include "tst_icoreader.moc"
