// The HEIF/AVIF reader against ImageMagick's decode of the same files, and
// its refusals of cut, damaged and oversized ones.
#include "MemoryRule.h"
#include "PictureFiles.h"
#include "PictureInput.h"
#include "ReaderChecks.h"
#include "Reference.h"
#include "StoredDecode.h"
#include "TestProfiles.h"

#include <QFile>
#include <QTest>
#include <QtEndian>

using namespace picture;
using namespace readerchecks;
using namespace reference;

namespace {

const QSize Shown(181, 149);

// heif-enc writes no rotation. Its 16-byte pixi property (bits per channel,
// which libheif does not need) becomes an irot of the same size: a rotation
// by `quarters` quarter turns anticlockwise, as a phone's camera writes it.
QByteArray rotated(QByteArray heif, int quarters)
{
    const qsizetype at = heif.indexOf("pixi");
    if (at < 4 || qFromBigEndian<quint32>(heif.constData() + at - 4) != 16)
        return {};
    heif.replace(at, 12, QByteArray("irot") + char(quarters) + QByteArray(7, '\0'));
    return heif;
}

// avifenc lists a picture's stored size (ispe) as its first property, cavif
// after its crop and turns: the one item's first association put last.
QByteArray sizeListedLast(QByteArray avif)
{
    const qsizetype at = avif.indexOf("ipma");
    // After its type: its version and flags, one item, that item's 16-bit id
    // and its count of 8-bit associations.
    const qsizetype list = at + 4 + 4 + 4 + 2 + 1;
    if (at < 0 || list > avif.size() || qFromBigEndian<quint32>(avif.constData() + at + 8) != 1
        || avif.indexOf("ispe") != avif.indexOf("ipco") + 8)
        return {};
    const int count = quint8(avif[list - 1]);
    const QByteArray associations = avif.mid(list, count);
    if (count < 2 || associations.size() != count || (associations[0] & 0x7f) != 1)
        return {};
    avif.replace(list, count, associations.mid(1) + associations.left(1));
    return avif;
}

QString sample(const QString &name)
{
    return QStringLiteral(SAMPLES_DIR "/") + name;
}

} // namespace

class TestHeifReader : public QObject
{
    Q_OBJECT

    TempFiles m_files;

    // A busy picture, the same every run.
    void source(const QString &name, const QStringList &arguments) const
    {
        run(QStringLiteral("convert"),
            QStringList{"-seed", "7", "-size", "300x200", "plasma:"} + arguments + QStringList{m_files.path(name)});
    }

    // The picture cut into tiles of `tile` pixels, each coded by heif-enc
    // (once for all grids of that picture and tile), then wrapped into a
    // grid of the picture's size.
    void grid(const QString &picture, int tile, const QString &name, const QStringList &options = {}) const
    {
        const QSize size(300, 200);
        const int columns = (size.width() + tile - 1) / tile, rows = (size.height() + tile - 1) / tile;
        const QString tiles = m_files.path(QStringLiteral("%1-%2-tiles.heic").arg(picture).arg(tile));
        if (!QFile::exists(tiles)) {
            const QString prefix = m_files.path(QStringLiteral("%1-%2-tile-").arg(picture).arg(tile));
            // Copied, not laid over the padding, which would drop the alpha.
            run("convert", {m_files.path(picture), "-background", "black", "-compose", "Copy", "-extent",
                            QStringLiteral("%1x%2").arg(columns * tile).arg(rows * tile), "-crop",
                            QStringLiteral("%1x%1").arg(tile), "+repage", prefix + "%03d.png"});
            QStringList encode{"-q", "90", "-o", tiles};
            for (int i = 0; i < columns * rows; ++i)
                encode << prefix + QStringLiteral("%1.png").arg(i, 3, 10, QLatin1Char('0'));
            run("heif-enc", encode);
        }
        wrap(tiles, name, columns, rows, size, options);
    }

    // The pictures of `tiles` made into a grid by heif_grid.py with `options`.
    void wrap(const QString &tiles, const QString &name, int columns, int rows, QSize size,
              const QStringList &options = {}) const
    {
        run("python3", QStringList{HEIF_GRID_SCRIPT, tiles, m_files.path(name), "--columns", QString::number(columns),
                                   "--rows", QString::number(rows), "--width", QString::number(size.width()),
                                   "--height", QString::number(size.height())}
                           + options);
    }

private slots:
    void initTestCase();
    void loadsLibheifOnFirstRead();
    void matchesReference_data();
    void matchesReference();
    void turnedByTheReader_data();
    void turnedByTheReader();
    void largeGridWithinBudget();
    void showsAnyPart_data();
    void showsAnyPart();
    void readsAnEmptyPartOfAGrid();
    void madeByOthers_data();
    void madeByOthers();
    void roundsDeepSamples_data();
    void roundsDeepSamples();
    void loadsInSrgb_data();
    void loadsInSrgb();
    void refuses_data();
    void refuses();
};

void TestHeifReader::initTestCase()
{
    m_files.write("swapped.icc", testprofiles::swappedRedGreen());
    m_files.write("srgb.icc", testprofiles::srgb());
    m_files.write("linear-grey.icc", testprofiles::linearGrey());
    m_files.write("prophoto.icc", testprofiles::proPhoto());
    m_files.write("display-p3.icc", testprofiles::displayP3());

    const QStringList alpha{"-alpha", "set", "-channel", "A", "-fx", "0.2 + 0.8 * i / w", "+channel"};
    source("rgb8.png", {"-depth", "8"});
    source("rgb16.png", {"-depth", "16"});
    source("alpha-swapped.png", alpha + QStringList{"-profile", m_files.path("swapped.icc"), "-depth", "8"});
    run("convert", {m_files.path("rgb8.png"), "-quality", "95", m_files.path("exif6.jpg")});
    run("exiv2", {"-M", "set Exif.Image.Orientation 6", m_files.path("exif6.jpg")});

    run("heif-enc", {"-q", "90", m_files.path("rgb8.png"), "-o", m_files.path("rgb8.heic")});
    run("heif-enc", {"-q", "90", "-b", "10", m_files.path("rgb16.png"), "-o", m_files.path("rgb10.heic")});
    const QByteArray irot1 = rotated(m_files.bytes("rgb10.heic"), 1);
    QVERIFY(!irot1.isEmpty());
    m_files.write("rgb10-irot1.heic", irot1);
    // A phone's way: the pixels stored sideways, irot to turn them, and an
    // EXIF orientation that says the same for readers that know no irot.
    run("heif-enc", {"-q", "90", m_files.path("exif6.jpg"), "-o", m_files.path("exif6.heic")});
    const QByteArray phone = rotated(m_files.bytes("exif6.heic"), 3);
    QVERIFY(!phone.isEmpty());
    m_files.write("phone.heic", phone);
    run("heif-enc", {"-q", "90", m_files.path("alpha-swapped.png"), "-o", m_files.path("alpha-swapped.heic")});
    source("grey-linear.png", {"-colorspace", "Gray", "-profile", m_files.path("linear-grey.icc"), "-depth", "8"});
    run("heif-enc", {"-L", m_files.path("grey-linear.png"), "-o", m_files.path("grey-linear.heic")});

    run("avifenc", {"-d", "10", "--irot", "3", m_files.path("rgb16.png"), m_files.path("rgb10-irot3.avif")});
    run("avifenc", {"-d", "8", "--irot", "1", "--imir", "0", m_files.path("rgb8.png"), m_files.path("rgb8-irot-imir.avif")});
    // libheif 1.15 mirrors only 8-bit pictures; the same unmirrored to compare with.
    run("avifenc", {"-d", "10", "--imir", "1", m_files.path("rgb16.png"), m_files.path("rgb10-imir.avif")});
    run("avifenc", {"-d", "10", m_files.path("rgb16.png"), m_files.path("rgb10.avif")});
    run("avifenc", {"-d", "8", m_files.path("alpha-swapped.png"), m_files.path("alpha-swapped.avif")});
    run("avifenc", {"-d", "8", "-y", "420", "-r", "limited", m_files.path("rgb8.png"),
                    m_files.path("rgb8-420-limited.avif")});
    // The ways encoders store YCbCr, each read with the file's own matrix,
    // range and subsampling.
    run("avifenc", {"-d", "8", "-y", "420", m_files.path("rgb8.png"), m_files.path("rgb8-420.avif")});
    run("avifenc", {"-d", "8", "-y", "422", "-r", "limited", "--cicp", "1/13/1", m_files.path("rgb8.png"),
                    m_files.path("rgb8-422-bt709.avif")});
    // Its colour box renamed, so that only the coded stream names the colour.
    QByteArray streamOnly = m_files.bytes("rgb8-422-bt709.avif");
    QVERIFY(streamOnly.count("colr") == 1);
    streamOnly.replace("colr", "colX");
    m_files.write("rgb8-422-bt709-stream.avif", streamOnly);
    run("avifenc", {"-d", "8", "--cicp", "1/13/12", m_files.path("rgb8.png"), m_files.path("rgb8-derived.avif")});
    run("avifenc", {"-l", "-d", "8", m_files.path("rgb8.png"), m_files.path("rgb8-lossless.avif")});
    run("avifenc", {"-d", "12", "-y", "420", "-r", "limited", m_files.path("rgb16.png"),
                    m_files.path("rgb12-420-limited.avif")});
    // heif-enc 1.15 writes no colour box and leaves the colour to x265's defaults.
    run("heif-enc", {"-q", "90", "-p", "chroma=444", m_files.path("rgb8.png"), "-o", m_files.path("rgb8-444.heic")});
    // Cropped on half a pixel, which libheif rounds, then turned and mirrored
    // by libheif, with its stored size listed after the crop and turns as
    // cavif writes it. avifenc writes only crops on whole pixels and the size
    // first: both are changed afterwards.
    run("avifenc", {"-d", "8", "--clap", "120,1,150,1,-30,1,0,1", "--irot", "1", "--imir", "0",
                    m_files.path("rgb8.png"), m_files.path("clap-whole.avif")});
    QByteArray halfClap = m_files.bytes("clap-whole.avif");
    QCOMPARE(halfClap.count("clap"), 1);
    halfClap.replace(halfClap.indexOf("clap") + 4 + 24, 8, QByteArray("\0\0\0\x01\0\0\0\x02", 8));  // 1/2 down
    const QByteArray sizeLast = sizeListedLast(halfClap);
    QVERIFY(!sizeLast.isEmpty());
    m_files.write("half-clap-turned.avif", sizeLast);
    source("alpha16.png", alpha + QStringList{"-depth", "16"});
    run("avifenc", {"-d", "10", m_files.path("alpha16.png"), m_files.path("alpha10.avif")});
    source("grey8.png", {"-colorspace", "Gray", "-depth", "8"});
    run("heif-enc", {"-q", "90", m_files.path("grey8.png"), "-o", m_files.path("grey8.heic")});
    run("convert", {"-size", "64x64", "xc:#4080c0", m_files.path("flat64.png")});
    run("avifenc", {"-d", "8", "-y", "420", m_files.path("flat64.png"), m_files.path("flat64.avif")});
    run("convert", {m_files.path("rgb8.png"), "-resize", "3000x2000!", m_files.path("large.png")});
    run("heif-enc", {"-q", "50", m_files.path("large.png"), "-o", m_files.path("large.heic")});
    run("convert", {"-size", "3000x2000", "xc:#4080c0", m_files.path("flat-large.png")});
    run("avifenc", {"-d", "8", "-s", "10", m_files.path("flat-large.png"), m_files.path("flat-large.avif")});

    source("swapped.png", {"-profile", m_files.path("swapped.icc"), "-depth", "8"});
    grid("rgb8.png", 256, "grid256.heic");
    grid("rgb8.png", 64, "grid64.heic");
    grid("rgb8.png", 64, "grid64-irot1.heic", {"--irot", "1"});
    grid("rgb8.png", 64, "grid64-irot2.heic", {"--irot", "2"});
    grid("rgb8.png", 64, "grid64-irot3-imir0.heic", {"--irot", "3", "--imir", "0"});
    grid("rgb8.png", 64, "grid64-imir1.heic", {"--imir", "1"});
    // 200 x 120 from (20, 15): the centre 30 left of the grid's, 25 above.
    const QStringList clap{"--clap", "200,120,-60/2,-25"};
    grid("rgb8.png", 64, "grid64-clap.heic", clap);
    grid("rgb8.png", 64, "grid64-clap-irot1.heic", clap + QStringList{"--irot", "1"});
    grid("rgb8.png", 64, "grid64-clap-half.heic", {"--clap", "199,120,0,-25"});
    // As some cameras store it: the profile on the grid alone, none on its tiles.
    grid("swapped.png", 64, "grid64-swapped.heic", {"--colour-on-grid"});
    grid("alpha-swapped.png", 64, "grid64-alpha-swapped.heic");
    // libavif writes grids itself: a check on a grid the test did not wrap.
    run("avifenc", {"-d", "10", "--grid", "2x2", m_files.path("rgb16.png"), m_files.path("grid-10bit.avif")});
    run("avifenc", {"-d", "8", "--grid", "2x2", m_files.path("alpha-swapped.png"), m_files.path("grid-alpha.avif")});
    run("avifenc", {"-d", "8", "--grid", "2x2", "--irot", "1", m_files.path("alpha-swapped.png"),
                    m_files.path("grid-alpha-irot1.avif")});

    // Saturated and dark colours in a wide profile, where 8-bit samples are
    // more than a level off once converted. Lossless, each with libavif's own
    // 16-bit decode of the samples the file holds.
    run("convert", {"-size", "300x200", "xc:", "-sparse-color", "Bilinear",
                    "0,0 red 299,0 lime 0,199 blue 299,199 black", "-depth", "16", m_files.path("saturated16.png")});
    run("avifenc", {"-l", "-d", "10", "--icc", m_files.path("prophoto.icc"), m_files.path("saturated16.png"),
                    m_files.path("saturated10-prophoto.avif")});
    // Display P3 named by the colour box (primaries 12, sRGB's curve 13) instead.
    run("avifenc", {"-l", "-d", "10", "--cicp", "12/13/0", m_files.path("saturated16.png"),
                    m_files.path("saturated10-p3.avif")});
    run("avifenc", {"-l", "-d", "12", "--grid", "2x2", "--icc", m_files.path("prophoto.icc"),
                    m_files.path("saturated16.png"), m_files.path("saturated12-prophoto-grid.avif")});
    for (const char *name : {"saturated10-prophoto", "saturated10-p3", "saturated12-prophoto-grid"})
        run("avifdec", {"-d", "16", m_files.path(QStringLiteral("%1.avif").arg(name)),
                        m_files.path(QStringLiteral("%1-avifdec.png").arg(name))});
    // Monochrome in linear light, whose shadows a rounding to 8 bits moves most;
    // libavif writes it as RGB, and without its grey profile, which RGB cannot carry.
    run("convert", {"-size", "300x200", "gradient:black-white", "-colorspace", "Gray", "-depth", "16",
                    m_files.path("grey16.png")});
    run("avifenc", {"-l", "-d", "10", "-y", "400", "--icc", m_files.path("linear-grey.icc"), m_files.path("grey16.png"),
                    m_files.path("grey10-linear.avif")});
    run("avifdec", {"-d", "16", "--ignore-icc", m_files.path("grey10-linear.avif"), m_files.path("grey10-rgb.png")});
    run("convert", {m_files.path("grey10-rgb.png"), "-channel", "R", "-separate", m_files.path("grey10-avifdec.png")});
    // heif-convert cannot write this profile into a PNG (libpng refuses it):
    // the file decoded without its colour box, and the profile taken out.
    QFile redFile(sample("linku-red-at-12-colour-profile.avif"));
    QVERIFY(redFile.open(QIODevice::ReadOnly));
    QByteArray red = redFile.readAll();
    m_files.write("red-at-12.avif", red);
    const qsizetype colr = red.indexOf("colrprof");
    QVERIFY(colr >= 4 && red.count("colr") == 1);
    m_files.write("colour-turning.icc", red.mid(colr + 8, qFromBigEndian<quint32>(red.constData() + colr - 4) - 12));
    red.replace(colr, 4, "colX");
    m_files.write("red-at-12-colourless.avif", red);
    run("heif-convert", {"--quiet", m_files.path("red-at-12-colourless.avif"), m_files.path("red-at-12-colourless.png")});
}

void TestHeifReader::matchesReference_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("hasProfile");
    // The decode is held for other parts: decoded by libde265 or dav1d, not libheif.
    QTest::addColumn<bool>("held");

    const QSize wide(300, 200), tall(200, 300);
    QTest::newRow("HEIC 8-bit 4:2:0") << "rgb8.heic" << wide << false << true;
    QTest::newRow("HEIC 10-bit, turned by irot") << "rgb10-irot1.heic" << tall << false << true;
    QTest::newRow("HEIC from a phone: irot and EXIF orientation 6") << "phone.heic" << tall << false << true;
    QTest::newRow("HEIC with alpha and a profile") << "alpha-swapped.heic" << wide << true << true;
    QTest::newRow("AVIF 10-bit, turned by irot") << "rgb10-irot3.avif" << tall << false << true;
    QTest::newRow("AVIF 8-bit, turned by irot and mirrored by imir") << "rgb8-irot-imir.avif" << tall << false << true;
    QTest::newRow("AVIF with alpha and a profile") << "alpha-swapped.avif" << wide << true << true;
    QTest::newRow("AVIF 8-bit 4:2:0, limited range") << "rgb8-420-limited.avif" << wide << false << true;
    QTest::newRow("AVIF 10-bit with alpha") << "alpha10.avif" << wide << false << true;
    QTest::newRow("monochrome HEIC") << "grey8.heic" << wide << false << true;
    QTest::newRow("HEIC 8-bit 4:4:4") << "rgb8-444.heic" << wide << false << true;
    QTest::newRow("AVIF 8-bit 4:2:0, full range") << "rgb8-420.avif" << wide << false << true;
    QTest::newRow("AVIF 8-bit 4:2:2, BT.709 matrix, limited range") << "rgb8-422-bt709.avif" << wide << false << true;
    QTest::newRow("AVIF 8-bit 4:2:2, BT.709 limited named by its coded stream alone")
        << "rgb8-422-bt709-stream.avif" << wide << false << true;
    QTest::newRow("AVIF 8-bit, matrix derived from the primaries") << "rgb8-derived.avif" << wide << false << true;
    QTest::newRow("AVIF 8-bit lossless, RGB stored as GBR") << "rgb8-lossless.avif" << wide << false << true;
    QTest::newRow("AVIF 12-bit 4:2:0, limited range") << "rgb12-420-limited.avif" << wide << false << true;
    QTest::newRow("AVIF cropped on half a pixel, turned and mirrored, its size listed last")
        << "half-clap-turned.avif" << QSize(150, 120) << false << false;
    // Beyond the 64 MiB that whole decodes were once held to.
    QTest::newRow("HEIC 6 megapixels, not a grid") << "large.heic" << QSize(3000, 2000) << false << true;
}

// Linked, libheif would set up its decoders at every start of the program.
// Runs first, before any other test has read a HEIF file.
void TestHeifReader::loadsLibheifOnFirstRead()
{
    const auto mapped = [] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libheif.so");
    };
    QVERIFY(!mapped());
    QCOMPARE(read(readHeif, m_files.path("rgb8.heic"), Shown).error, QString());
    QVERIFY(mapped());
}

// A picture that is not a grid: decoded whole by libheif as stored, its
// corner taken as libheif hands it over and turned upright by the caller,
// the same on every read, as libheif's own heif-convert gives it.
// ImageMagick 6 decodes through libheif too, but drops alpha and converts
// 8-bit YCbCr itself, up to 4 levels from libheif; it shows the same
// upright size, EXIF orientation ignored where irot is present.
void TestHeifReader::matchesReference()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(bool, hasProfile);
    QFETCH(bool, held);

    const auto reads = readAfterEachFill([&] { return read(readHeif, m_files.path(file), Shown); }, {0x00, 0xff});
    QCOMPARE(reads.first.error, QString());
    // Every part costs the whole decode, which is given back, held or not.
    QVERIFY(reads.first.stored.decode);
    QCOMPARE(reads.first.stored.decode->bytes() > 0, held);
    QVERIFY2(reads.difference.isEmpty(), qPrintable(reads.difference));
    const StoredPicture &first = reads.first.stored;

    QCOMPARE(uprightSize(first.size, first.orientation), size);
    QCOMPARE(first.region, storedRegion(first.size, first.orientation, QRect(QPoint(0, 0), Shown)));
    QCOMPARE(first.iccProfile, hasProfile ? m_files.bytes("swapped.icc") : QByteArray());

    QByteArray magickSize;
    run("convert", {m_files.path(file), "-auto-orient", "-format", "%wx%h", "info:"}, &magickSize);
    QCOMPARE(magickSize, QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toLatin1());

    run("heif-convert", {"--quiet", m_files.path(file), m_files.path("reference.png")});
    const QImage expected = magick(m_files.path("reference.png"), QRect(QPoint(0, 0), Shown));
    QVERIFY(!expected.isNull());
    QCOMPARE(difference(upright(first.pixels, first.orientation), expected, 1, 1), QString());
}

void TestHeifReader::turnedByTheReader_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Orientation>("orientation");
    QTest::addColumn<bool>("hasProfile");
    QTest::addColumn<QString>("reference");    // decoded by heif-convert; the file itself where empty
    QTest::addColumn<QStringList>("turn");     // what turns that decode as the file is turned

    const auto row = [](const char *name, const char *file, Orientation orientation, bool hasProfile,
                        const QString &reference = {}, const QStringList &turn = {}) {
        QTest::newRow(name) << QString(file) << orientation << hasProfile << reference << turn;
    };
    row("corner inside one tile", "grid256.heic", Orientation::TopLeft, false);
    row("corner across 3 x 3 tiles", "grid64.heic", Orientation::TopLeft, false);
    row("irot 1: a quarter anticlockwise", "grid64-irot1.heic", Orientation::LeftBottom, false);
    row("irot 2: half round", "grid64-irot2.heic", Orientation::BottomRight, false);
    row("irot 3 then imir 0", "grid64-irot3-imir0.heic", Orientation::RightBottom, false);
    row("imir 1: left and right swapped", "grid64-imir1.heic", Orientation::TopRight, false);
    row("cropped by clap", "grid64-clap.heic", Orientation::TopLeft, false);
    row("cropped by clap, then irot 1", "grid64-clap-irot1.heic", Orientation::LeftBottom, false);
    row("ICC profile on the grid, none on its tiles", "grid64-swapped.heic", Orientation::TopLeft, true);
    row("alpha grid and ICC profile", "grid64-alpha-swapped.heic", Orientation::TopLeft, true);
    row("AVIF 10-bit grid by avifenc", "grid-10bit.avif", Orientation::TopLeft, false);
    // heif-convert 1.15 loses the alpha of this turned grid and leaves a
    // black column: the same grid unturned, turned by ImageMagick, instead.
    row("AVIF grid by avifenc: alpha, profile, irot 1", "grid-alpha-irot1.avif", Orientation::LeftBottom, true,
        "grid-alpha.avif", {"-rotate", "-90"});
    // Not a grid: libheif 1.15 cannot mirror a 10-bit picture, nor decode it mirrored.
    row("AVIF 10-bit mirrored by imir 1", "rgb10-imir.avif", Orientation::TopRight, false, "rgb10.avif", {"-flop"});
}

// Pictures that the caller turns upright, not libheif: a grid's tiles under
// the corner, decoded one by one, and a deep mirrored picture, decoded as
// stored; against heif-convert's decode of the whole file.
void TestHeifReader::turnedByTheReader()
{
    QFETCH(QString, file);
    QFETCH(Orientation, orientation);
    QFETCH(bool, hasProfile);
    QFETCH(QString, reference);
    QFETCH(QStringList, turn);

    const auto reads = readAfterEachFill([&] { return read(readHeif, m_files.path(file), Shown); }, {0x00, 0xff});
    QCOMPARE(reads.first.error, QString());
    QVERIFY2(reads.difference.isEmpty(), qPrintable(reads.difference));
    const StoredPicture &first = reads.first.stored;
    QCOMPARE(first.orientation, orientation);
    QCOMPARE(first.iccProfile, hasProfile ? m_files.bytes("swapped.icc") : QByteArray());

    const QString decoded = m_files.path(reference.isEmpty() ? file : reference);
    run("heif-convert", {"--quiet", decoded, m_files.path("reference.png")});
    QSize whole = QImage(m_files.path("reference.png")).size();
    if (turn.contains(QStringLiteral("-rotate")))
        whole.transpose();  // the rows turn by quarter turns only
    QCOMPARE(uprightSize(first.size, first.orientation), whole);
    const QImage expected = magick(m_files.path("reference.png"), QRect(QPoint(0, 0), Shown), turn);
    QVERIFY(!expected.isNull());
    QCOMPARE(difference(upright(first.pixels, first.orientation), expected, 2, 2), QString());
}

// A phone-sized grid (4032 x 3024 in 512 x 512 tiles, all of them one coded
// tile stored once) opens at the cost of the tiles under the corner.
void TestHeifReader::largeGridWithinBudget()
{
    run("convert", {m_files.path("rgb8.png"), "-resize", "512x512!", m_files.path("tile512.png")});
    run("heif-enc", {"-q", "90", m_files.path("tile512.png"), "-o", m_files.path("tile512.heic")});
    wrap(m_files.path("tile512.heic"), "phone-grid.heic", 8, 6, QSize(4032, 3024), {"--repeat", "--irot", "3"});

    Read result;
    const long growth = peakGrowthKiB([&] { result = read(readHeif, m_files.path("phone-grid.heic"), Shown); });
    QCOMPARE(result.error, QString());
    QCOMPARE(result.stored.size, QSize(4032, 3024));
    QVERIFY2(growth >= 0 && growth < MemoryRule::OnTrust / 1024 / 4, qPrintable(QString::number(growth)));

    run("heif-convert", {"--quiet", m_files.path("phone-grid.heic"), m_files.path("reference.png")});
    const QImage expected = magick(m_files.path("reference.png"), QRect(QPoint(0, 0), Shown));
    QCOMPARE(difference(upright(result.stored.pixels, result.stored.orientation), expected, 2, 2), QString());
}

// A part away from the top-left, moved within the picture where it would
// reach past it, as heif-convert's decode of the whole file has it there.
void TestHeifReader::showsAnyPart_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QPoint>("offset");  // where the box's top-left is asked for
    QTest::addColumn<QRect>("part");     // where it lies, in the upright picture

    // 300 x 200, or 200 x 300 upright: the box reaches to (119, 51), or (19, 151).
    QTest::newRow("whole, inside") << "rgb8.heic" << QPoint(70, 30) << QRect(70, 30, 181, 149);
    QTest::newRow("whole, past the bottom-right") << "rgb8.heic" << QPoint(900, 900) << QRect(119, 51, 181, 149);
    QTest::newRow("whole from a phone, turned, inside") << "phone.heic" << QPoint(10, 100)
                                                       << QRect(10, 100, 181, 149);
    QTest::newRow("grid, inside, across tiles") << "grid64.heic" << QPoint(70, 30) << QRect(70, 30, 181, 149);
    QTest::newRow("grid, before the top-left") << "grid64.heic" << QPoint(-8, -1) << QRect(0, 0, 181, 149);
    QTest::newRow("grid turned by irot 1, past the bottom") << "grid64-irot1.heic" << QPoint(5, 400)
                                                            << QRect(5, 151, 181, 149);
    QTest::newRow("grid mirrored by imir 1, inside") << "grid64-imir1.heic" << QPoint(100, 20)
                                                     << QRect(100, 20, 181, 149);
    // 200 x 120 cropped, then 120 x 200 upright: narrower than the box.
    QTest::newRow("grid cropped and turned, inside") << "grid64-clap-irot1.heic" << QPoint(30, 30)
                                                     << QRect(0, 30, 120, 149);
    QTest::newRow("AVIF grid, 10-bit, past the right") << "grid-10bit.avif" << QPoint(200, 10)
                                                       << QRect(119, 10, 181, 149);
}

void TestHeifReader::showsAnyPart()
{
    QFETCH(QString, file);
    QFETCH(QPoint, offset);
    QFETCH(QRect, part);

    const Loaded loaded = load(m_files.path(file), QRect(offset, Shown));
    QCOMPARE(loaded.error, QString());
    QCOMPARE(loaded.part, part);
    run("heif-convert", {"--quiet", m_files.path(file), m_files.path("reference.png")});
    QCOMPARE(loaded.whole, QImage(m_files.path("reference.png")).size());
    const QImage expected = magick(m_files.path("reference.png"), part);
    QCOMPARE(difference(loaded.picture, expected, 2, 2), QString());
}

// An empty part at a tile's edge covers no tile: nothing is decoded.
void TestHeifReader::readsAnEmptyPartOfAGrid()
{
    const Loaded loaded = load(m_files.path("grid64.heic"), QRect(64, 64, 0, 0));
    QCOMPARE(loaded.error, QString());
    QCOMPARE(loaded.part, QRect(64, 64, 0, 0));
}

void TestHeifReader::madeByOthers_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");  // upright
    QTest::addColumn<bool>("hasProfile");
    QTest::addColumn<QString>("reference");  // the collection's own decode of the corner; heif-convert's where empty

    // tests/picture/samples/README.md says where they come from.
    QTest::newRow("iPhone 11 Pro HEIC: grid, irot, ICC profile")
        << "iphone11pro-grid.heic" << QSize(3024, 4032) << true << QString();
    QTest::newRow("AVIF exported by Microsoft") << "microsoft-irvine.avif" << QSize(480, 640) << false << QString();
    // Each item's properties in an ipma box of its own, as cavif writes them.
    QTest::newRow("AVIF by cavif: alpha, 8-bit 4:2:0") << "linku-plum-8bit-420-alpha.avif" << QSize(128, 128) << false
                                                      << QString();
    // Three layers, of which its operating point (a1op) takes the first
    // alone: heif-convert 1.15 decodes all three and shows the largest,
    // four times as wide and as high as the file says.
    QTest::newRow("layered AVIF with an operating point")
        << "xiph-quebec-3layer-op2.avif" << QSize(360, 182) << false << "xiph-quebec-3layer-op2-layer0-corner.png";
}

// Files from a phone and other writers, against heif-convert's decode of
// them or the decode their collection gives.
void TestHeifReader::madeByOthers()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(bool, hasProfile);
    QFETCH(QString, reference);

    const QString path = sample(file);
    const auto reads = readAfterEachFill([&] { return read(readHeif, path, Shown); }, {0x00, 0xff});
    const Read &result = reads.first;
    QCOMPARE(result.error, QString());
    QVERIFY2(reads.difference.isEmpty(), qPrintable(reads.difference));
    QCOMPARE(uprightSize(result.stored.size, result.stored.orientation), size);
    QCOMPARE(result.stored.iccProfile.isEmpty(), !hasProfile);

    if (reference.isEmpty()) {
        run("heif-convert", {"--quiet", path, m_files.path("reference.png")});
        reference = m_files.path("reference.png");
    } else {
        reference = sample(reference);
    }
    const QImage expected = magick(reference, QRect(QPoint(0, 0), Shown));
    QVERIFY(!expected.isNull());
    QCOMPARE(difference(upright(result.stored.pixels, result.stored.orientation), expected, 1, 1), QString());
}

void TestHeifReader::roundsDeepSamples_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("bits");

    QTest::newRow("AVIF 10-bit 4:4:4, by dav1d") << m_files.path("rgb10.avif") << 10;
    QTest::newRow("AVIF 10-bit with alpha, by dav1d") << m_files.path("alpha10.avif") << 10;
    QTest::newRow("AVIF 12-bit 4:2:0, limited range, by dav1d") << m_files.path("rgb12-420-limited.avif") << 12;
    QTest::newRow("HEIC 10-bit, by libde265") << m_files.path("rgb10.heic") << 10;
    QTest::newRow("AVIF 10-bit grid, by libheif") << m_files.path("grid-10bit.avif") << 10;
    QTest::newRow("AVIF by cavif: alpha, 10-bit 4:4:4") << sample("linku-plum-10bit-444-alpha.avif") << 10;
    QTest::newRow("AVIF by cavif: limited-range alpha, 12-bit 4:2:2")
        << sample("linku-plum-12bit-422-limited-alpha.avif") << 12;
}

// Samples deeper than 8 bits come to 8 rounded to the nearest level, each
// level of heif-convert's 16-bit decode (its samples moved up to the top
// bits) worked out here, colour and alpha alike.
void TestHeifReader::roundsDeepSamples()
{
    QFETCH(QString, path);
    QFETCH(int, bits);

    const Read result = read(readHeif, path, Shown);
    QCOMPARE(result.error, QString());
    QCOMPARE(result.stored.orientation, Orientation::TopLeft);
    run("heif-convert", {"--quiet", path, m_files.path("deep.png")});
    const QImage written(m_files.path("deep.png"));
    const QImage decoded = written.convertToFormat(QImage::Format_RGBA64);
    QCOMPARE(decoded.size(), result.stored.size);

    const int shift = 16 - bits, top = (1 << bits) - 1;
    bool movedUpWhole = true;
    const auto rounded = [&](quint16 sample) {
        movedUpWhole = movedUpWhole && (sample & ((1 << shift) - 1)) == 0;
        return (2 * 255 * (sample >> shift) + top) / (2 * top);
    };
    QImage expected(result.stored.region.size(), QImage::Format_ARGB32);
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgba64 p = decoded.pixelColor(x, y).rgba64();
            expected.setPixel(x, y, qRgba(rounded(p.red()), rounded(p.green()), rounded(p.blue()),
                                          written.hasAlphaChannel() ? rounded(p.alpha()) : 255));
        }
    }
    QVERIFY2(movedUpWhole, "heif-convert's samples are not its decode's moved up to the top bits");
    QCOMPARE(difference(result.stored.pixels, expected, 0, 0), QString());
}

// Through the one entry point, the profile converted to sRGB.
void TestHeifReader::loadsInSrgb_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("decoded");  // what ImageMagick converts: heif-convert's decode, or another
    QTest::addColumn<int>("levels");       // how far off a colour may be

    QTest::newRow("HEIC with alpha and a swapped profile") << "alpha-swapped.heic" << "swapped.icc" << QString() << 4;
    QTest::newRow("AVIF with alpha and a swapped profile") << "alpha-swapped.avif" << "swapped.icc" << QString() << 4;
    // Monochrome: libheif hands it over as RGB, which a grey profile does not
    // fit. heif-convert 1.15 cannot write it with its profile, so it is lossless.
    QTest::newRow("monochrome HEIC with a linear grey profile")
        << "grey-linear.heic" << "linear-grey.icc" << "grey-linear.png" << 4;
    QTest::newRow("AVIF 10-bit in ProPhoto RGB, saturated")
        << "saturated10-prophoto.avif" << "prophoto.icc" << "saturated10-prophoto-avifdec.png" << 1;
    QTest::newRow("AVIF 10-bit in Display P3 by its colour box, saturated")
        << "saturated10-p3.avif" << "display-p3.icc" << "saturated10-p3-avifdec.png" << 1;
    QTest::newRow("AVIF 12-bit grid in ProPhoto RGB, saturated")
        << "saturated12-prophoto-grid.avif" << "prophoto.icc" << "saturated12-prophoto-grid-avifdec.png" << 1;
    QTest::newRow("monochrome AVIF 10-bit with a linear grey profile")
        << "grey10-linear.avif" << "linear-grey.icc" << "grey10-avifdec.png" << 1;
    // A profile that makes stored blue show red. Its samples, read by the
    // matrix its coded stream names (BT.709), are bluish purple, which the
    // profile shows pink: as libheif and libavif read them, though the same
    // picture's PNG shows red (its encoder took another matrix).
    QTest::newRow("AVIF by cavif with a colour-turning profile")
        << "red-at-12.avif" << "colour-turning.icc" << "red-at-12-colourless.png" << 1;
}

void TestHeifReader::loadsInSrgb()
{
    QFETCH(QString, file);
    QFETCH(QString, profile);
    QFETCH(QString, decoded);
    QFETCH(int, levels);

    const Loaded loaded = load(m_files.path(file), Shown);
    QCOMPARE(loaded.error, QString());
    if (decoded.isEmpty()) {
        run("heif-convert", {"--quiet", m_files.path(file), m_files.path("reference.png")});
        decoded = "reference.png";
    }
    const QImage expected = magick(m_files.path(decoded), QRect(QPoint(0, 0), Shown),
                                   {"-profile", m_files.path(profile), "-profile", m_files.path("srgb.icc")});
    QCOMPARE(reference::difference(loaded.picture, expected, levels, 4), QString());
}

void TestHeifReader::refuses_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");

    const QByteArray heic = m_files.bytes("rgb8.heic");
    const QByteArray avif = m_files.bytes("alpha-swapped.avif");
    QTest::newRow("HEIC cut in the picture data") << heic.left(heic.size() * 3 / 4) << "incomplete";
    QTest::newRow("AVIF cut in the picture data") << avif.left(avif.size() * 3 / 4) << "incomplete";
    QTest::newRow("cut in the header") << heic.left(100) << "incomplete";

    QByteArray sizeless = heic;
    sizeless.replace(heic.indexOf("ispe"), 4, "ispX");
    QTest::newRow("picture without its size") << sizeless << "damaged";
    QByteArray garbled = heic;
    garbled.replace(heic.indexOf("mdat") + 8, 64, QByteArray(64, '\x55'));
    QTest::newRow("picture data garbled") << garbled << "damaged";

    // 20 000 x 20 000 claimed by a small file: refused before decoding.
    QByteArray vast = heic;
    const qsizetype ispe = heic.indexOf("ispe");
    vast.replace(ispe + 8, 8, QByteArray("\0\0\x4e\x20\0\0\x4e\x20", 8));
    QTest::newRow("400 megapixels claimed") << vast << "more than the 100 megapixels";
    // 8000 x 8000 claimed over the few bytes that code 64 x 64 pixels of one
    // colour: far less than any encoder writes for a picture that large.
    QByteArray flat = m_files.bytes("flat64.avif");
    flat.replace(flat.indexOf("ispe") + 8, 8, QByteArray("\0\0\x1f\x40\0\0\x1f\x40", 8));
    QTest::newRow("64 megapixels claimed over a few bytes") << flat << "incomplete";
    // 3000 x 3000 claimed, which the data could hold: decoded, found smaller.
    QByteArray nine = heic;
    nine.replace(ispe + 8, 8, QByteArray("\0\0\x0b\xb8\0\0\x0b\xb8", 8));
    QTest::newRow("9 megapixels claimed by a 300 x 200 picture") << nine << "smaller than its header";

    // 300 x 200 claimed by a header whose coded picture is 3000 x 2000: the
    // larger frame is refused before it is allocated (dav1d gives no reason).
    for (const auto &[name, reason] : {std::pair{"large.heic", "larger than its header says"},
                                       std::pair{"flat-large.avif", "damaged"}}) {
        QByteArray understated = m_files.bytes(name);
        understated.replace(understated.indexOf("ispe") + 8, 8, QByteArray("\0\0\x01\x2c\0\0\0\xc8", 8));
        QTest::addRow("%s coding 6 megapixels under a 300 x 200 header", name) << understated << reason;
    }

    // Kinds libheif 1.15 does not decode, which it would call missing.
    const qsizetype type = heic.indexOf("hvc1", heic.indexOf("infe"));
    QByteArray uncompressed = heic;
    uncompressed.replace(type, 4, "unci");
    QTest::newRow("uncompressed HEIF (unci)") << uncompressed << "cannot read (uncompressed, item type 'unci')";
    QByteArray vvc = heic;
    vvc.replace(type, 4, "vvc1");
    QTest::newRow("VVC HEIF (vvc1)") << vvc << "cannot read (VVC, item type 'vvc1')";

    const QByteArray grid = m_files.bytes("grid64.heic");
    QTest::newRow("grid cut in a tile under the corner") << grid.left(grid.size() / 4) << "incomplete";
    QByteArray garbledTile = grid;
    garbledTile.replace(grid.indexOf("mdat") + 8, 64, QByteArray(64, '\x55'));
    QTest::newRow("grid's first tile garbled") << garbledTile << "damaged";
    // Six columns named, five tiles a row given.
    QByteArray miscounted = grid;
    miscounted[grid.indexOf("idat") + 4 + 3] = 5;
    QTest::newRow("grid naming more tiles than it has") << miscounted << "damaged";
    // Tiles of 16 000 x 16 000 claimed: the first one would take gigabytes.
    QByteArray vastTiles = m_files.bytes("grid256.heic");
    const QByteArray tileSide("\0\0\x01\0\0\0\x01\0", 8);
    for (qsizetype at = vastTiles.indexOf("ispe"); at >= 0; at = vastTiles.indexOf("ispe", at + 4)) {
        if (vastTiles.mid(at + 8, 8) == tileSide)
            vastTiles.replace(at + 8, 8, QByteArray("\0\0\x3e\x80\0\0\x3e\x80", 8));
    }
    QTest::newRow("grid of 16 000 x 16 000 tiles claimed") << vastTiles << "more than the 56 MiB";
    // Its corner would take libheif's rounding, which the reader does not copy.
    QTest::newRow("grid cropped on half pixels") << m_files.bytes("grid64-clap-half.heic") << "cannot read";
}

// Refused with the right reason, within the memory budget.
void TestHeifReader::refuses()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);

    m_files.write("refused.heic", file);
    Read result;
    const long growth = peakGrowthKiB([&] { result = read(readHeif, m_files.path("refused.heic"), Shown); });
    QVERIFY2(result.error.contains(reason), qPrintable(result.error));
    QVERIFY(result.stored.pixels.isNull());
    QVERIFY2(growth >= 0 && growth < MemoryRule::OnTrust / 1024, qPrintable(QString::number(growth)));
}

QTEST_GUILESS_MAIN(TestHeifReader)
#include "tst_heifreader.moc"
