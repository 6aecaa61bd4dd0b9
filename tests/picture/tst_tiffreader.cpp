// The TIFF reader against ImageMagick's decode of files that ImageMagick and
// tiffcp write at test time, one row per kind of TIFF.
#include "ReaderChecks.h"
#include "Reference.h"
#include "TestProfiles.h"
#include "PictureInput.h"
#include "Readers.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using picture::ColourModel;
using picture::Orientation;
using picture::StoredPicture;

Q_DECLARE_METATYPE(ColourModel)
Q_DECLARE_METATYPE(Orientation)

namespace {

const QSize Shown(181, 149);

// Commands run in order; "%S" is an opaque 300 x 200 picture, "%A" the same
// with alpha from 0.5 to 1, "%P" a CMYK profile that exchanges the cyan and
// magenta inks, "%T" a scratch file and "%1" the fixture.
using Commands = QList<QStringList>;

QString geometry(const QRect &region)
{
    return QStringLiteral("%1x%2+%3+%4").arg(region.width()).arg(region.height()).arg(region.x()).arg(region.y());
}

// The region's CMYK samples, 8 bits each, as ImageMagick reads them.
QByteArray magickCmyk(const QString &path, const QRect &region)
{
    QProcess convert;
    convert.start("convert", {path + "[0]", "-crop", geometry(region), "+repage", "-depth", "8", "cmyk:-"});
    convert.waitForFinished(60000);
    return convert.readAllStandardOutput();
}

QByteArray le(quint32 value, int size)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char(value >> (8 * i)));
    return bytes;
}

// An uncompressed 8-bit CIELab TIFF of one row, with a D65 white point, laid
// out by hand: ImageMagick's own Lab writer is a level or two off in a* and b*.
QByteArray labTiff(const QList<std::array<qint8, 3>> &pixels)
{
    struct Entry { quint16 tag, type; quint32 count, value; };
    const quint32 entries = 11, extra = 8 + 2 + entries * 12 + 4;  // bits, white point and pixels after the directory
    const QList<Entry> directory{
        {256, 4, 1, quint32(pixels.size())}, {257, 4, 1, 1}, {258, 3, 3, extra}, {259, 3, 1, 1}, {262, 3, 1, 8},
        {273, 4, 1, extra + 6 + 16}, {277, 3, 1, 3}, {278, 4, 1, 1}, {279, 4, 1, quint32(pixels.size() * 3)},
        {284, 3, 1, 1}, {318, 5, 2, extra + 6}};
    QByteArray file = "II*" + le(0, 1) + le(8, 4) + le(entries, 2);
    for (const Entry &e : directory)
        file += le(e.tag, 2) + le(e.type, 2) + le(e.count, 4) + le(e.value, 4);
    file += le(0, 4) + le(8, 2) + le(8, 2) + le(8, 2);
    file += le(3127, 4) + le(10000, 4) + le(3290, 4) + le(10000, 4);
    for (const auto &p : pixels)
        file += le(quint8(p[0]), 1) + le(quint8(p[1]), 1) + le(quint8(p[2]), 1);
    return file;
}

// An 8-bit grey TIFF of one strip in old-style LZW, as writers before
// TIFF 5.0 stored it: codes packed from the lowest bit up, which no writer
// of today makes. Every byte is coded as itself, with a clear code often
// enough that the codes stay 9 bits wide.
QByteArray oldStyleLzwTiff(int width, int height, const QByteArray &grey)
{
    QByteArray codes;
    quint32 bits = 0;
    int held = 0;
    const auto put = [&](quint32 code) {
        bits |= code << held;
        for (held += 9; held >= 8; held -= 8, bits >>= 8)
            codes.append(char(bits & 0xFF));
    };
    for (qsizetype i = 0; i < grey.size(); ++i) {
        if (i % 200 == 0)
            put(256);  // clear
        put(quint8(grey[i]));
    }
    put(257);  // end of information
    if (held > 0)
        codes.append(char(bits & 0xFF));

    struct Entry { quint16 tag, type; quint32 count, value; };
    const quint32 entries = 9, data = 8 + 2 + entries * 12 + 4;
    const QList<Entry> directory{
        {256, 4, 1, quint32(width)}, {257, 4, 1, quint32(height)}, {258, 3, 1, 8}, {259, 3, 1, 5}, {262, 3, 1, 1},
        {273, 4, 1, data}, {277, 3, 1, 1}, {278, 4, 1, quint32(height)}, {279, 4, 1, quint32(codes.size())}};
    QByteArray file = "II*" + le(0, 1) + le(8, 4) + le(entries, 2);
    for (const Entry &e : directory)
        file += le(e.tag, 2) + le(e.type, 2) + le(e.count, 4) + le(e.value, 4);
    return file + le(0, 4) + codes;
}

QString read(const QString &path, StoredPicture &out, QSize shown = Shown)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot open");
    return picture::readTiff(file, QRect(QPoint(0, 0), shown), out);
}

} // namespace

class TestTiffReader : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString make(const Commands &commands, const QString &name)
    {
        const QString path = dir.filePath(name);
        for (QStringList command : commands) {
            for (QString &word : command)
                word.replace("%S", dir.filePath("source.png"))
                    .replace("%A", dir.filePath("alpha.png"))
                    .replace("%P", dir.filePath("inks.icc"))
                    .replace("%T", dir.filePath("scratch.tif"))
                    .replace("%1", path);
            const QString program = command.takeFirst();
            reference::run(program, command);
        }
        return path;
    }

private slots:
    void initTestCase();
    void kinds_data();
    void kinds();
    void refused_data();
    void refused();
    void loadsUprightInSrgb_data();
    void loadsUprightInSrgb();
    void labBecomesSrgb();
    void readsOldStyleLzw();
    void decodesOnlyTheRowsShown();
    void planarIsTheSameEveryTime();
};

void TestTiffReader::initTestCase()
{
    QVERIFY(dir.isValid());
    reference::run("convert", {"-size", "300x200", "gradient:#ff2000-#0040c0", "(", "-size", "300x200",
                                       "plasma:fractal", "-blur", "0x2", ")", "-compose", "blend", "-define",
                                       "compose:args=40", "-composite", "-depth", "8", dir.filePath("source.png")});
    reference::run("convert", {dir.filePath("source.png"), "-alpha", "set", "-channel", "A", "-fx", "0.5+0.5*i/w",
                               "+channel", dir.filePath("alpha.png")});
    QFile inks(dir.filePath("inks.icc"));
    QVERIFY(inks.open(QIODevice::WriteOnly));
    inks.write(testprofiles::swappedInksCmyk());
    for (const auto &[name, profile] : {std::pair{"srgb.icc", testprofiles::srgb()}, std::pair{"prophoto.icc", testprofiles::proPhoto()}}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(profile);
    }
}

void TestTiffReader::kinds_data()
{
    QTest::addColumn<Commands>("commands");
    QTest::addColumn<ColourModel>("model");
    QTest::addColumn<Orientation>("orientation");
    QTest::addColumn<int>("tolerance");
    QTest::addColumn<QString>("profile");
    // The file ImageMagick decodes for the expected pixels: the fixture, or
    // the scratch file tiffcp made it from where ImageMagick misreads the fixture.
    QTest::addColumn<QString>("reference");

    const QString noProfile;
    QTest::newRow("tiled 8-bit RGB")
        << Commands{{"convert", "%S", "-define", "tiff:tile-geometry=64x64", "-compress", "zip", "%1"}}
        << ColourModel::Rgb << Orientation::TopLeft << 0 << noProfile << "%1";
    QTest::newRow("tiled 16-bit RGB")
        << Commands{{"convert", "%S", "-depth", "16", "-define", "tiff:tile-geometry=64x48", "%1"}}
        << ColourModel::Rgb << Orientation::TopLeft << 0 << noProfile << "%1";
    QTest::newRow("12-bit grey") << Commands{{"convert", "%S", "-colorspace", "gray", "-depth", "12", "%1"}}
                                 << ColourModel::Grey << Orientation::TopLeft << 0 << noProfile << "%1";
    // Every sample its own level: red counts up, green down, blue strides
    // through the range, so most lie between two 8-bit levels and are rounded.
    const auto gradient = [](int bits) {
        // -fx takes values from 0 to 1; % is its remainder.
        const QString range = QStringLiteral("%") + QString::number(1 << bits) + "/" + QString::number((1 << bits) - 1);
        const QString up = "(i+j*300)" + range;
        const QString stride = "(i*37+j*300*37)" + range;
        return Commands{{"convert", "-size", "300x200", "xc:", "-fx", up, "(", "+clone", "-negate", ")", "(",
                         "-clone", "0", "-fx", stride, ")", "-combine", "-depth", QString::number(bits), "%1"}};
    };
    QTest::newRow("16-bit RGB between levels") << gradient(16) << ColourModel::Rgb << Orientation::TopLeft << 0
                                               << noProfile << "%1";
    QTest::newRow("12-bit RGB between levels") << gradient(12) << ColourModel::Rgb << Orientation::TopLeft << 0
                                               << noProfile << "%1";
    QTest::newRow("planar 16-bit RGB")
        << Commands{{"convert", "%S", "-depth", "16", "-interlace", "plane", "-compress", "lzw", "%1"}}
        << ColourModel::Rgb << Orientation::TopLeft << 0 << noProfile << "%1";
    QTest::newRow("planar grey with alpha")
        << Commands{{"convert", "%A", "-colorspace", "gray", "-depth", "8", "%T"}, {"tiffcp", "-p", "separate", "%T", "%1"}}
        << ColourModel::Grey << Orientation::TopLeft << 0 << noProfile << "%T";
    QTest::newRow("unassociated alpha")
        << Commands{{"convert", "%A", "-depth", "8", "-define", "tiff:alpha=unassociated", "%1"}}
        << ColourModel::Rgb << Orientation::TopLeft << 0 << noProfile << "%1";
    // Premultiplied 8-bit samples cannot give back every unpremultiplied value exactly.
    QTest::newRow("associated alpha")
        << Commands{{"convert", "%A", "-depth", "8", "-define", "tiff:alpha=associated", "%1"}}
        << ColourModel::Rgb << Orientation::TopLeft << 1 << noProfile << "%1";
    // The palette's 16-bit entries rounded to 8 bits, as ImageMagick rounds them.
    QTest::newRow("palette") << Commands{{"convert", "%S", "-colors", "64", "-type", "palette", "%1"}}
                             << ColourModel::Rgb << Orientation::TopLeft << 0 << noProfile << "%1";
    // Tiles of 256 bytes, less than the buffer libtiff reads a tile into
    // without memory mapping, which its RGBA interface then takes for a bad
    // byte count.
    QTest::newRow("palette in 16 x 16 tiles")
        << Commands{{"convert", "%S", "-colors", "64", "-type", "palette", "%T"},
                    {"tiffcp", "-t", "-w", "16", "-l", "16", "%T", "%1"}}
        << ColourModel::Rgb << Orientation::TopLeft << 0 << noProfile << "%1";
    // Two's complement samples, shown as ImageMagick shows them: offset
    // binary, the most negative black and the most positive white.
    QTest::newRow("signed 16-bit grey")
        << Commands{{"convert", "-size", "300x200", "xc:", "-fx", "(i+j*300)/65535", "-depth", "16", "-define",
                     "quantum:format=signed", "%1"}}
        << ColourModel::Grey << Orientation::TopLeft << 0 << noProfile << "%1";
    // Signed bytes, though, as the bytes they are: ImageMagick writes and reads
    // them so, and Pillow shows them so.
    QTest::newRow("signed 8-bit grey")
        << Commands{{"convert", "%S", "-colorspace", "gray", "-depth", "8", "-define", "quantum:format=signed", "%1"}}
        << ColourModel::Grey << Orientation::TopLeft << 0 << noProfile << "%1";
    QTest::newRow("min-is-white Group 4") << Commands{{"convert", "%S", "-monochrome", "-compress", "group4", "%1"}}
                                          << ColourModel::Grey << Orientation::TopLeft << 0 << noProfile << "%1";
    QTest::newRow("1-bit tiles by tiffcp")
        << Commands{{"convert", "%S", "-monochrome", "%T"}, {"tiffcp", "-t", "-w", "32", "-l", "32", "%T", "%1"}}
        << ColourModel::Grey << Orientation::TopLeft << 0 << noProfile << "%1";
    QTest::newRow("CMYK without profile") << Commands{{"convert", "%S", "-colorspace", "cmyk", "-depth", "8", "%1"}}
                                          << ColourModel::Cmyk << Orientation::TopLeft << 0 << noProfile << "%1";
    QTest::newRow("CMYK with profile")
        << Commands{{"convert", "%S", "-colorspace", "cmyk", "-depth", "8", "-profile", "%P", "%1"}}
        << ColourModel::Cmyk << Orientation::TopLeft << 0 << "%P" << "%1";
    QTest::newRow("YCbCr JPEG-in-TIFF")
        << Commands{{"convert", "%S", "%T"}, {"tiffcp", "-c", "jpeg:90", "-r", "16", "%T", "%1"}}
        << ColourModel::Rgb << Orientation::TopLeft << 2 << noProfile << "%1";
    QTest::newRow("orientation 6, region at the bottom of strips")
        << Commands{{"convert", "%S", "-orient", "RightTop", "-define", "tiff:rows-per-strip=7", "%1"}}
        << ColourModel::Rgb << Orientation::RightTop << 0 << noProfile << "%1";
    QTest::newRow("orientation 8, region at the right of tiles")
        << Commands{{"convert", "%S", "-orient", "LeftBottom", "-define", "tiff:tile-geometry=48x32", "%1"}}
        << ColourModel::Rgb << Orientation::LeftBottom << 0 << noProfile << "%1";
}

void TestTiffReader::kinds()
{
    QFETCH(Commands, commands);
    QFETCH(ColourModel, model);
    QFETCH(Orientation, orientation);
    QFETCH(int, tolerance);
    QFETCH(QString, profile);
    QFETCH(QString, reference);
    const QString path = make(commands, "kind.tif");
    const QString referencePath = reference == "%T" ? dir.filePath("scratch.tif") : path;

    StoredPicture out;
    QCOMPARE(read(path, out), QString());
    QCOMPARE(out.size, QSize(300, 200));
    QCOMPARE(out.orientation, orientation);
    QCOMPARE(out.region, picture::storedRegion(out.size, orientation, QRect(QPoint(0, 0), Shown)));
    QCOMPARE(out.model, model);
    QCOMPARE(out.pixels.size(), out.region.size());

    if (model == ColourModel::Cmyk) {
        const QByteArray expected = magickCmyk(referencePath, out.region);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out.pixels.constBits()), out.pixels.sizeInBytes()), expected);
    } else {
        QCOMPARE(reference::difference(out.pixels, reference::magick(referencePath, out.region), tolerance), QString());
    }

    QByteArray expectedProfile;
    if (!profile.isEmpty()) {
        QFile file(profile == "%P" ? dir.filePath("inks.icc") : profile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        expectedProfile = file.readAll();
    }
    QCOMPARE(out.iccProfile, expectedProfile);
}

void TestTiffReader::refused_data()
{
    QTest::addColumn<Commands>("commands");
    QTest::addColumn<QString>("reason");

    // Zeros in the middle of the only strip's fax codes: libtiff reports a bad code word.
    QTest::newRow("Group 4 with damaged data")
        << Commands{{"convert", "%S", "-monochrome", "-compress", "group4", "%1"},
                    {"python3", "-c", "import sys; d = bytearray(open(sys.argv[1], 'rb').read()); "
                                      "s = 8 + len(d) // 3; d[s:s + 40] = bytes(40); open(sys.argv[1], 'wb').write(d)",
                     "%1"}}
        << "damaged";
    QTest::newRow("cut off before its directory")
        << Commands{{"convert", "%S", "-define", "tiff:tile-geometry=64x64", "%1"}, {"truncate", "-s", "20000", "%1"}}
        << "incomplete";
    QTest::newRow("not a TIFF") << Commands{{"sh", "-c", "printf 'II*\\000\\010\\000\\000\\000garbage and more garbage' > %1"}}
                                << "damaged";
    // The same damage in Group 3 coding, whose rows begin with end-of-line codes.
    QTest::newRow("Group 3 with damaged data")
        << Commands{{"convert", "%S", "-monochrome", "-compress", "fax", "%1"},
                    {"python3", "-c", "import sys; d = bytearray(open(sys.argv[1], 'rb').read()); "
                                      "s = 8 + len(d) // 3; d[s:s + 40] = bytes(40); open(sys.argv[1], 'wb').write(d)",
                     "%1"}}
        << "damaged";
    // Four white rows of eight pixels, each the one code 10011 and no
    // end-of-line code before it, as some fax software writes: libtiff 4.5
    // cannot find the rows.
    QTest::newRow("Group 3 without end-of-line codes")
        << Commands{{"python3", "-c", "import struct, sys; d = bytes([0x9c, 0xe7, 0x30, 0]); "
                                      "e = [(256, 3, 1, 8), (257, 3, 1, 4), (258, 3, 1, 1), (259, 3, 1, 3), (262, 3, 1, 0), "
                                      "(273, 4, 1, 8), (277, 3, 1, 1), (278, 3, 1, 4), (279, 4, 1, 3), (292, 4, 1, 0)]; "
                                      "open(sys.argv[1], 'wb').write(b'II*\\0' + struct.pack('<I', 12) + d "
                                      "+ struct.pack('<H', len(e)) + b''.join(struct.pack('<HHII', *x) for x in e) "
                                      "+ struct.pack('<I', 0))",
                     "%1"}}
        << "it is a fax TIFF (Group 3) whose rows have no end-of-line codes, which this program cannot read.";
    // The region lies at the bottom of one 3000-row strip: all of it would be decoded.
    QTest::newRow("whole strip past the memory budget")
        << Commands{{"convert", "-size", "3000x3000", "gradient:red-blue", "-orient", "BottomRight", "-compress", "zip",
                     "-define", "tiff:rows-per-strip=3000", "%1"}}
        << "more than the 16 MiB";
}

void TestTiffReader::refused()
{
    QFETCH(Commands, commands);
    QFETCH(QString, reason);
    const QString path = make(commands, "refused.tif");
    StoredPicture out;
    const QString error = read(path, out);
    QVERIFY2(error.contains(reason), qPrintable(error));
}

// The whole load: the Orientation tag applied once, a profile converted, the
// alpha kept, against ImageMagick turning and converting the same file.
void TestTiffReader::loadsUprightInSrgb_data()
{
    QTest::addColumn<Commands>("commands");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("tolerance");

    QTest::newRow("orientation 6, strips")
        << Commands{{"convert", "%S", "-orient", "RightTop", "-define", "tiff:rows-per-strip=7", "%1"}}
        << QStringList{"-auto-orient"} << 0;
    QTest::newRow("orientation 3, tiles")
        << Commands{{"convert", "%S", "-orient", "BottomRight", "-define", "tiff:tile-geometry=48x32", "%1"}}
        << QStringList{"-auto-orient"} << 0;
    // To Little CMS's sRGB, as the program converts.
    const QString srgb = dir.filePath("srgb.icc");
    QTest::newRow("CMYK with a profile exchanging cyan and magenta")
        << Commands{{"convert", "%S", "-colorspace", "cmyk", "-depth", "8", "-profile", "%P", "%1"}}
        << QStringList{"-profile", srgb} << 1;
    // Saturated colours exported to ProPhoto at 16 bits, as raw developers do.
    QTest::newRow("16-bit ProPhoto RGB")
        << Commands{{"convert", "%S", "-modulate", "100,300", "-profile", srgb, "-profile", dir.filePath("prophoto.icc"),
                     "-depth", "16", "%1"}}
        << QStringList{"-profile", srgb} << 1;
    QTest::newRow("grey with alpha")
        << Commands{{"convert", "%A", "-colorspace", "gray", "-depth", "8", "%1"}} << QStringList{} << 0;
    // libtiff reads it with a warning that old-style JPEG is deprecated.
    // ImageMagick has libtiff turn it into RGB but still takes it for YCbCr.
    QTest::newRow("old-style JPEG, 4:2:0, from libtiff's own test pictures")
        << Commands{{"cp", SAMPLES_DIR "/ojpeg-zackthecat.tif", "%1"}} << QStringList{"-set", "colorspace", "sRGB"} << 0;
}

void TestTiffReader::loadsUprightInSrgb()
{
    QFETCH(Commands, commands);
    QFETCH(QStringList, options);
    QFETCH(int, tolerance);
    const QString path = make(commands, "loaded.tif");
    const picture::Loaded loaded = picture::load(path, Shown);
    QCOMPARE(loaded.error, QString());
    QCOMPARE(reference::difference(loaded.picture, reference::magick(path, QRect(QPoint(0, 0), Shown), options), tolerance), QString());
}

// CIELab is converted to sRGB in the reader (no profile to pass on). The
// expected values are worked out with the CIE formulas for a D65 white and
// the sRGB matrix and curve; white must stay white, not turn yellowish.
void TestTiffReader::labBecomesSrgb()
{
    const QList<std::array<qint8, 3>> lab{{qint8(255), 0, 0},   {qint8(136), 80, 67}, {qint8(224), -86, 83},
                                          {82, 79, -108},        {qint8(128), 0, 0},  {qint8(191), 20, -30}};
    const QList<QRgb> srgb{qRgb(255, 255, 255), qRgb(255, 2, 1),     qRgb(7, 255, 4),
                           qRgb(0, 1, 255),     qRgb(119, 119, 119), qRgb(194, 174, 240)};
    QFile file(dir.filePath("lab.tif"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(labTiff(lab));
    file.close();

    StoredPicture out;
    QCOMPARE(read(file.fileName(), out), QString());
    QCOMPARE(out.model, ColourModel::Rgb);
    QVERIFY(out.iccProfile.isEmpty());
    QImage expected(int(srgb.size()), 1, QImage::Format_ARGB32);
    for (int x = 0; x < srgb.size(); ++x)
        expected.setPixel(x, 0, srgb[x]);
    QCOMPARE(reference::difference(out.pixels, expected, 2), QString());
}

// libtiff decodes old-style LZW with a warning to convert the file, which
// says nothing is wrong with the pixels: they are the file's own.
void TestTiffReader::readsOldStyleLzw()
{
    QByteArray grey;
    for (int i = 0; i < 40 * 30; ++i)
        grey.append(char((i * 7 + i / 40 * 3) & 0xFF));
    QFile file(dir.filePath("old-lzw.tif"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(oldStyleLzwTiff(40, 30, grey));
    file.close();

    StoredPicture out;
    QCOMPARE(read(file.fileName(), out), QString());
    QCOMPARE(out.model, ColourModel::Grey);
    QImage expected(40, 30, QImage::Format_ARGB32);
    for (int i = 0; i < grey.size(); ++i)
        expected.setPixel(i % 40, i / 40, qRgb(quint8(grey[i]), quint8(grey[i]), quint8(grey[i])));
    QCOMPARE(reference::difference(out.pixels, expected, 0), QString());
}

// A single strip too large to decode whole still opens where the shown rows
// are at its top: decoding stops after them.
void TestTiffReader::decodesOnlyTheRowsShown()
{
    const QString path = make({{"convert", "-size", "3000x3000", "gradient:red-blue", "-depth", "8", "-compress", "zip", "-define",
                                "tiff:rows-per-strip=3000", "%1"}},
                              "tall-strip.tif");
    StoredPicture out;
    QCOMPARE(read(path, out), QString());
    QCOMPARE(out.region, QRect(QPoint(0, 0), Shown));
    QCOMPARE(out.pixels, reference::magick(path, out.region));
}

void TestTiffReader::planarIsTheSameEveryTime()
{
    const QString path =
        make({{"convert", "%S", "-depth", "16", "-interlace", "plane", "%1"}}, "planar.tif");
    const auto reads = readerchecks::readAfterEachFill(
        [&] {
            readerchecks::Read result;
            result.error = read(path, result.stored);
            return result;
        },
        {0x00, 0x55, 0xAA, 0xFF});
    QCOMPARE(reads.first.error, QString());
    QVERIFY2(reads.difference.isEmpty(), qPrintable(reads.difference));
}

QTEST_GUILESS_MAIN(TestTiffReader)
#include "tst_tiffreader.moc"
