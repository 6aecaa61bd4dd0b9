// The PNG reader against ImageMagick's decode of the same files, and its
// refusals of damaged, cut and oversized ones.
#include "PictureFiles.h"
#include "PictureInput.h"
#include "ReaderChecks.h"
#include "Reference.h"
#include "TestProfiles.h"

#include <QTest>
#include <QtEndian>

#include <zlib.h>

using namespace picture;
using namespace readerchecks;
using namespace reference;

namespace {

const QSize Shown(181, 149);

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray chunk(const char *type, const QByteArray &data)
{
    const QByteArray body = QByteArray(type, 4) + data;
    const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size())));
    return be32(quint32(data.size())) + body + be32(crc);
}

// Where the chunk of that type starts (its length field), or -1.
qsizetype chunkAt(const QByteArray &png, const char *type)
{
    for (qsizetype at = 8; at + 8 <= png.size();) {
        if (png.mid(at + 4, 4) == QByteArray(type, 4))
            return at;
        at += 12 + qFromBigEndian<quint32>(png.constData() + at);
    }
    return -1;
}

QByteArray withChunkAfterHeader(const QByteArray &png, const QByteArray &chunkBytes)
{
    return png.left(8 + 25) + chunkBytes + png.mid(8 + 25);
}

// A big-endian EXIF block stating only the orientation.
QByteArray exifOrientation(quint16 value)
{
    return QByteArray("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 18) + char(value >> 8) + char(value)
        + QByteArray(6, '\0');
}

QByteArray header(quint32 width, quint32 height, char depth, char colourType, char interlace)
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8)
        + chunk("IHDR", be32(width) + be32(height) + depth + colourType + QByteArray(2, '\0') + interlace);
}

QByteArray deflated(const QByteArray &data)
{
    QByteArray out(int(compressBound(uLong(data.size()))), '\0');
    uLongf size = uLongf(out.size());
    if (compress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
                 uLong(data.size())) != Z_OK)
        qFatal("zlib cannot compress");
    out.resize(qsizetype(size));
    return out;
}

// Filter-less rows of a 16-bit RGB picture whose every sample differs from
// its neighbours, so that most of them lie between two 8-bit levels: red
// counts up, green down and blue strides through the range.
QByteArray gradient16Rows(int width, int height)
{
    QByteArray rows;
    for (int y = 0; y < height; ++y) {
        rows += '\0';
        for (int x = 0; x < width; ++x) {
            const quint32 red = quint32(y * width + x);
            for (const quint32 sample : {red, 65535 - red, (red * 37) % 65536})
                rows += char(sample >> 8), rows += char(sample & 0xff);
        }
    }
    return rows;
}

// Filter-less rows of an 8-bit RGB picture of the given size, each row one
// longer than the last so that a row out of place shows.
QByteArray rgbRows(int width, int height)
{
    QByteArray rows;
    for (int y = 0; y < height; ++y) {
        rows += '\0';
        for (int x = 0; x < width; ++x)
            rows += char(x * 7 + y * 13), rows += char(x * 3 - y * 5), rows += char((x ^ y) * 11);
    }
    return rows;
}

// An iCCP chunk holding `compressed` as the profile's data, compressed by `method`.
QByteArray iccpChunk(const QByteArray &compressed, char method = 0)
{
    return chunk("iCCP", QByteArray("profile\0", 8) + method + compressed);
}

// A 3 x 1 PNG of 8-bit samples, RGB or RGBA, with a gAMA chunk: the
// encoding exponent times 100000.
QByteArray gammaPng(quint32 gama, const QList<int> &samples, bool alpha)
{
    QByteArray rows(1, '\0');  // filter: none
    for (const int sample : samples)
        rows.append(char(sample));
    return header(3, 1, 8, alpha ? 6 : 2, 0) + chunk("gAMA", be32(gama)) + chunk("IDAT", deflated(rows)) + chunk("IEND", {});
}

QByteArray flipped(QByteArray bytes, qsizetype at)
{
    bytes[at] = char(bytes[at] ^ 0x5a);
    return bytes;
}

} // namespace

class TestPngReader : public QObject
{
    Q_OBJECT

    TempFiles m_files;
    QByteArray m_proPhoto;
    QByteArray m_swapped;

    void magickMake(const QString &name, const QStringList &arguments, const QString &format = {}) const
    {
        // A busy picture in 16-bit colour, the same every run.
        run(QStringLiteral("convert"),
            QStringList{"-seed", "7", "-size", "300x200", "plasma:"} + arguments + QStringList{format + m_files.path(name)});
    }

private slots:
    void initTestCase();
    void matchesReference_data();
    void matchesReference();
    void loadsUprightInSrgb_data();
    void loadsUprightInSrgb();
    void showsDespiteHarmlessFaults_data();
    void showsDespiteHarmlessFaults();
    void honoursGamma_data();
    void honoursGamma();
    void refuses_data();
    void refuses();
};

void TestPngReader::initTestCase()
{
    m_proPhoto = testprofiles::proPhoto();
    m_swapped = testprofiles::swappedRedGreen();
    m_files.write("prophoto.icc", m_proPhoto);
    m_files.write("swapped.icc", m_swapped);
    m_files.write("srgb.icc", testprofiles::srgb());

    magickMake("rgb8.png", {"-depth", "8"}, "PNG24:");
    magickMake("rgb16-trns.png", {"-fill", "#123456789abc", "-draw", "rectangle 20,20 120,90", "-transparent",
                                          "#123456789abc", "-depth", "16", "-define", "png:color-type=2"});
    magickMake("palette-trns.png", {"-colors", "40", "-fill", "#ff00ff", "-draw", "rectangle 20,20 120,90",
                                            "-transparent", "#ff00ff"},
                            "PNG8:");
    magickMake("grey16-alpha.png", {"-colorspace", "Gray", "-alpha", "set", "-channel", "A", "-fx", "i/w",
                                            "+channel", "-depth", "16", "-define", "png:color-type=4"});
    magickMake("bilevel.png", {"-monochrome", "-define", "png:bit-depth=1", "-define", "png:color-type=0"});
    magickMake("top-rows.png", {"-crop", "300x100+0+0", "+repage", "-depth", "8"});
    magickMake("interlaced.png", {"-depth", "8", "-interlace", "PNG"});
    magickMake("untagged.png", {"-depth", "8", "-define", "png:exclude-chunks=gAMA,cHRM,sRGB,date,tIME"});
    run("convert", {m_files.path("rgb8.png"), "-profile", m_files.path("prophoto.icc"), m_files.path("prophoto.png")});
    run("convert", {m_files.path("rgb8.png"), "-profile", m_files.path("swapped.icc"), m_files.path("swapped.png")});
    // Saturated colours exported to ProPhoto at 16 bits, as raw developers do.
    magickMake("prophoto16.png", {"-modulate", "100,300", "-profile", m_files.path("srgb.icc"), "-profile",
                                  m_files.path("prophoto.icc"), "-depth", "16"});

    m_files.write("exif6.png", withChunkAfterHeader(m_files.bytes("rgb8.png"), chunk("eXIf", exifOrientation(6))));
    m_files.write("interlaced-exif3.png",
                  withChunkAfterHeader(m_files.bytes("interlaced.png"), chunk("eXIf", exifOrientation(3))));
    // The same pictures with the orientation where ImageMagick reads it: a
    // text chunk holding the EXIF block, as exiv2 writes it.
    run("cp", {m_files.path("rgb8.png"), m_files.path("exif6-exiv2.png")});
    run("exiv2", {"-M", "set Exif.Image.Orientation 6", m_files.path("exif6-exiv2.png")});
    run("cp", {m_files.path("interlaced.png"), m_files.path("exif3-exiv2.png")});
    run("exiv2", {"-M", "set Exif.Image.Orientation 3", m_files.path("exif3-exiv2.png")});
    m_files.write("gradient16.png", header(300, 200, 16, 2, 0) + chunk("IDAT", deflated(gradient16Rows(300, 200)))
                                        + chunk("IEND", {}));
    // Gamma 1: stored values are light, not sRGB's coded values.
    m_files.write("linear.png", withChunkAfterHeader(m_files.bytes("untagged.png"), chunk("gAMA", be32(100000))));
}

void TestPngReader::matchesReference_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QRect>("region");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("grey");
    QTest::addColumn<QString>("profile");  // "none", "built", or the ICC file embedded
    QTest::addColumn<QString>("reference"); // the file ImageMagick decodes for the stored pixels
    QTest::addColumn<int>("tolerance");

    const QRect corner(0, 0, 181, 149);
    QTest::newRow("8-bit RGB with sRGB gAMA and cHRM") << "rgb8.png" << corner << 1 << false << "none" << "rgb8.png" << 0;
    QTest::newRow("16-bit RGB with a transparent colour") << "rgb16-trns.png" << corner << 1 << false << "none" << "rgb16-trns.png" << 0;
    QTest::newRow("palette with transparent entries") << "palette-trns.png" << corner << 1 << false << "none" << "palette-trns.png" << 0;
    QTest::newRow("16-bit grey with alpha") << "grey16-alpha.png" << corner << 1 << true << "none" << "grey16-alpha.png" << 0;
    QTest::newRow("16-bit RGB between levels, rounded to the nearest")
        << "gradient16.png" << corner << 1 << false << "none" << "gradient16.png" << 0;
    QTest::newRow("1-bit grey") << "bilevel.png" << corner << 1 << true << "none" << "bilevel.png" << 0;
    // Turned a quarter clockwise to stand upright: the shown corner is the
    // stored picture's left columns, from the bottom up.
    QTest::newRow("eXIf orientation 6") << "exif6.png" << QRect(0, 19, 149, 181) << 6 << false << "none" << "exif6.png" << 0;
    // Turned half round: the shown corner is the stored bottom right.
    QTest::newRow("interlaced, eXIf orientation 3")
        << "interlaced-exif3.png" << QRect(119, 51, 181, 149) << 3 << false << "none" << "interlaced-exif3.png" << 0;
    QTest::newRow("ProPhoto RGB profile") << "prophoto.png" << corner << 1 << false << "prophoto.icc" << "prophoto.png" << 0;
    QTest::newRow("profile swapping red and green") << "swapped.png" << corner << 1 << false << "swapped.icc" << "swapped.png" << 0;
    QTest::newRow("16-bit ProPhoto RGB profile") << "prophoto16.png" << corner << 1 << false << "prophoto.icc" << "prophoto16.png" << 1;
    QTest::newRow("gAMA 1.0 without cHRM") << "linear.png" << corner << 1 << false << "built" << "untagged.png" << 0;
}

// The stored pixels of the shown corner, exactly as ImageMagick decodes them,
// the same on every read.
void TestPngReader::matchesReference()
{
    QFETCH(QString, file);
    QFETCH(QRect, region);
    QFETCH(int, orientation);
    QFETCH(bool, grey);
    QFETCH(QString, profile);
    QFETCH(QString, reference);
    QFETCH(int, tolerance);

    const auto reads = readAfterEachFill([&] { return read(readPng, m_files.path(file), Shown); }, {0x00, 0xff});
    QCOMPARE(reads.first.error, QString());
    QVERIFY2(reads.difference.isEmpty(), qPrintable(reads.difference));
    const StoredPicture &first = reads.first.stored;

    QCOMPARE(first.size, QSize(300, 200));
    QCOMPARE(int(first.orientation), orientation);
    QCOMPARE(first.region, region);
    QCOMPARE(first.model, grey ? ColourModel::Grey : ColourModel::Rgb);
    if (profile == "none")
        QCOMPARE(first.iccProfile, QByteArray());
    else if (profile == "built")
        QVERIFY(!first.iccProfile.isEmpty());
    else
        QCOMPARE(first.iccProfile, m_files.bytes(profile));

    const QImage expected = magick(m_files.path(reference), region);
    QVERIFY(!expected.isNull());
    QCOMPARE(difference(first.pixels, expected, tolerance, tolerance), QString());
}

void TestPngReader::loadsUprightInSrgb_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("tolerance");

    const QStringList upright{"-auto-orient"};
    const QStringList srgb{"-profile", m_files.path("srgb.icc")};
    QTest::newRow("eXIf orientation 6") << "exif6.png" << "exif6-exiv2.png" << upright << 0;
    QTest::newRow("interlaced, eXIf orientation 3") << "interlaced-exif3.png" << "exif3-exiv2.png" << upright << 0;
    QTest::newRow("ProPhoto RGB profile") << "prophoto.png" << "prophoto.png" << srgb << 1;
    QTest::newRow("profile swapping red and green") << "swapped.png" << "swapped.png" << srgb << 1;
    QTest::newRow("16-bit ProPhoto RGB profile") << "prophoto16.png" << "prophoto16.png" << srgb << 1;
    // ImageMagick takes gAMA 1.0 for linear RGB and gives sRGB.
    QTest::newRow("gAMA 1.0 without cHRM") << "linear.png" << "linear.png" << QStringList() << 1;
}

// Through the one entry point: upright and in sRGB as ImageMagick shows it.
void TestPngReader::loadsUprightInSrgb()
{
    QFETCH(QString, file);
    QFETCH(QString, reference);
    QFETCH(QStringList, options);
    QFETCH(int, tolerance);

    const Loaded loaded = load(m_files.path(file), Shown);
    QCOMPARE(loaded.error, QString());
    const QImage expected = magick(m_files.path(reference), QRect(QPoint(0, 0), loaded.picture.size()), options);
    QVERIFY(!expected.isNull());
    QCOMPARE(loaded.picture.size(), Shown);
    QCOMPARE(difference(loaded.picture, expected, tolerance, tolerance), QString());
}

void TestPngReader::showsDespiteHarmlessFaults_data()
{
    QTest::addColumn<QByteArray>("file");

    // Small enough to be read to the end of its picture data, where the
    // padding lies.
    const QByteArray rows = rgbRows(120, 90);
    const QByteArray head = header(120, 90, 8, 2, 0);
    const QByteArray data = chunk("IDAT", deflated(rows));
    const QByteArray end = chunk("IEND", {});
    m_files.write("clean.png", head + data + end);

    QTest::newRow("zeros after the end of the picture data")
        << head + chunk("IDAT", deflated(rows) + QByteArray(16, '\0')) + end;
    QTest::newRow("picture data holding a row more than the picture")
        << head + chunk("IDAT", deflated(rows + rows.right(1 + 120 * 3))) + end;
    // Were the profile used, red and green would change places.
    QByteArray badWindow = deflated(m_swapped);
    badWindow[0] = char(0x88), badWindow[1] = char(0x1c);  // a window of 64 KiB, which zlib refuses
    QTest::newRow("profile with an invalid window size") << head + iccpChunk(badWindow) + data + end;
    QTest::newRow("profile compressed by an unknown method") << head + iccpChunk(deflated(m_swapped), 1) + data + end;
    QTest::newRow("empty cHRM") << head + chunk("cHRM", {}) + data + end;
    // libpng's own default for an optional chunk whose checksum is wrong:
    // it is left out, with a warning.
    QByteArray badCrc = iccpChunk(deflated(m_swapped));
    badCrc[badCrc.size() - 1] = char(badCrc.back() ^ 1);
    QTest::newRow("profile with a bad checksum") << head + badCrc + data + end;
}

// The picture as libpng gives it, the fault left out: a broken optional
// colour chunk leaves the picture sRGB.
void TestPngReader::showsDespiteHarmlessFaults()
{
    QFETCH(QByteArray, file);

    const QString path = m_files.write("harmless.png", file);
    const Loaded loaded = load(path, Shown);
    QCOMPARE(loaded.error, QString());
    QCOMPARE(difference(loaded.picture, magick(m_files.path("clean.png"), QRect(0, 0, 120, 90)), 0), QString());
}

// gAMA without cHRM, as browsers show it: the stored value v decodes to light
// (v / 255)^g, with g = 100000 / gAMA, which sRGB then codes as 12.92 L, or
// 1.055 L^(1/2.4) - 0.055 above L = 0.0031308. The levels below were worked
// out from that formula alone, for v = 0, 1, 8 / 16, 64, 128 / 192, 240, 255.
void TestPngReader::honoursGamma_data()
{
    QTest::addColumn<quint32>("gama");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<QList<double>>("exact");

    const QList<double> gamma10{0, 12.71, 49.56, 70.85, 137.21, 187.85, 225.00, 248.29, 255};
    const QList<double> gamma18{0, 0.15, 6.48, 19.70, 81.37, 146.41, 203.43, 243.04, 255};  // g = 1.79999
    const QList<double> gamma25{0, 0.00, 0.57, 3.25, 49.72, 117.19, 186.15, 238.54, 255};
    QTest::newRow("gamma 1.0") << 100000u << false << gamma10;
    QTest::newRow("gamma 1.0 with alpha") << 100000u << true << gamma10;
    QTest::newRow("gamma 1.8") << 55556u << false << gamma18;
    QTest::newRow("gamma 1.8 with alpha") << 55556u << true << gamma18;
    QTest::newRow("gamma 2.5") << 40000u << false << gamma25;
    QTest::newRow("gamma 2.5 with alpha") << 40000u << true << gamma25;
}

// Within one level of the exact conversion in every channel; alpha as stored.
void TestPngReader::honoursGamma()
{
    QFETCH(quint32, gama);
    QFETCH(bool, alpha);
    QFETCH(QList<double>, exact);

    const int stored[] = {0, 1, 8, 16, 64, 128, 192, 240, 255};
    const int alphas[] = {255, 128, 64};
    QList<int> samples;
    for (int pixel = 0; pixel < 3; ++pixel) {
        for (int c = 0; c < 3; ++c)
            samples.append(stored[pixel * 3 + c]);
        if (alpha)
            samples.append(alphas[pixel]);
    }
    const Loaded loaded = load(m_files.write("gamma.png", gammaPng(gama, samples, alpha)), Shown);
    QCOMPARE(loaded.error, QString());
    const QImage shown = loaded.picture.convertToFormat(QImage::Format_ARGB32);
    for (int x = 0; x < 3; ++x) {
        const QRgb pixel = shown.pixel(x, 0);
        const int got[] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
        for (int c = 0; c < 3; ++c)
            QVERIFY2(std::abs(got[c] - exact[x * 3 + c]) <= 1.0,
                     qPrintable(QStringLiteral("stored %1 shows %2, exactly %3")
                                    .arg(stored[x * 3 + c]).arg(got[c]).arg(exact[x * 3 + c])));
        QCOMPARE(qAlpha(pixel), alpha ? alphas[x] : 255);
    }
}

void TestPngReader::refuses_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");

    const QByteArray good = m_files.bytes("rgb8.png");
    const qsizetype idat = chunkAt(good, "IDAT");
    QVERIFY(idat > 0);
    QTest::newRow("cut in the picture data") << good.left(good.size() * 2 / 5) << "incomplete";
    QTest::newRow("cut in the header") << good.left(20) << "incomplete";
    QTest::newRow("bad checksum of picture data") << flipped(good, idat + 100) << "damaged";
    QTest::newRow("bad checksum of the header") << flipped(good, 20) << "damaged";

    // A picture of 200 rows whose data holds the 100 of the file it came from.
    QByteArray shortData = m_files.bytes("top-rows.png");
    shortData.replace(8, 25, header(300, 200, 8, 2, 0).mid(8));
    QTest::newRow("picture data ends before the rows do") << shortData << "damaged";

    // A picture the box shows whole is read to the end of its data, where
    // zlib checks its Adler-32 sum: one wrong there, under a right CRC.
    QByteArray badSum = deflated(QByteArray(100 * (1 + 300), '\0'));
    badSum[badSum.size() - 1] = char(badSum.back() ^ 1);
    QTest::newRow("bad Adler-32 sum at the end of the picture data")
        << header(100, 100, 8, 2, 0) + chunk("IDAT", badSum) + chunk("IEND", {}) << "damaged";
    // The same picture data damaged in its middle, its checksums made right.
    QByteArray badCode = deflated(rgbRows(100, 100));
    badCode[badCode.size() / 2] = char(badCode[badCode.size() / 2] ^ 0x5a);
    QTest::newRow("picture data damaged in the middle")
        << header(100, 100, 8, 2, 0) + chunk("IDAT", badCode) + chunk("IEND", {}) << "damaged";

    // 57 bytes announcing a 2 GB text chunk, and a profile of 8 MiB cut short.
    const QByteArray head = header(100, 100, 8, 2, 0);
    QTest::newRow("huge text chunk announced")
        << head + be32(0x7ffffff0) + "tEXt" + QByteArray(16, 'a') << "damaged";
    QTest::newRow("8 MiB profile announced")
        << head + be32(8 * 1024 * 1024 - 64) + "iCCPname\0\0" + QByteArray(100, 'x') << "incomplete";
    QTest::newRow("interlaced beyond 100 megapixels") << header(20000, 20000, 8, 2, 1) + chunk("IDAT", {}) << "more than";
    QTest::newRow("streamed beyond 500 megapixels") << header(30000, 20000, 8, 2, 0) + chunk("IDAT", {}) << "more than";
    QTest::newRow("side past 2^31 with no rows") << header(0xf8fc0067, 0, 8, 2, 0) + chunk("IDAT", {}) << "damaged";
    QTest::newRow("rows wider than the budget") << header(4000000, 2, 16, 6, 0) + chunk("IDAT", {}) << "more than";
}

// Refused with the right reason, and cheaply: no file costs more than a few
// MiB to refuse, whatever its header announces.
void TestPngReader::refuses()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);

    m_files.write("refused.png", file);
    Read result;
    const long growth = peakGrowthKiB([&] { result = read(readPng, m_files.path("refused.png"), Shown); });
    QVERIFY2(result.error.contains(reason), qPrintable(result.error));
    QVERIFY(result.stored.pixels.isNull());
    QVERIFY2(growth >= 0 && growth < 8 * 1024, qPrintable(QString::number(growth)));
}

QTEST_GUILESS_MAIN(TestPngReader)
#include "tst_pngreader.moc"
