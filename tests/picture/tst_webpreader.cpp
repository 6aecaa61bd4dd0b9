// The WebP reader against ImageMagick's decode of the same files, and its
// refusals of cut, damaged and oversized ones.
#include "PictureFiles.h"
#include "PictureInput.h"
#include "ReaderChecks.h"
#include "Reference.h"
#include "TestProfiles.h"

#include <QFile>
#include <QTest>
#include <QtEndian>

using namespace picture;
using namespace readerchecks;
using namespace reference;

namespace {

const QSize Shown(181, 149);

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

} // namespace

class TestWebpReader : public QObject
{
    Q_OBJECT

    TempFiles m_files;

    // A busy picture, the same every run, written with `arguments` and then
    // given an EXIF orientation unless it is 0.
    void make(const QString &name, const QStringList &arguments, int orientation = 0) const
    {
        run(QStringLiteral("convert"),
            QStringList{"-seed", "7", "-size", "300x200", "plasma:"} + arguments + QStringList{m_files.path(name)});
        if (orientation != 0)
            run(QStringLiteral("exiv2"), {"-M", QStringLiteral("set Exif.Image.Orientation %1").arg(orientation), m_files.path(name)});
    }

private slots:
    void initTestCase();
    void matchesReference_data();
    void matchesReference();
    void loadsUprightInSrgb_data();
    void loadsUprightInSrgb();
    void readsReducedAsScaled_data();
    void readsReducedAsScaled();
    void refuses_data();
    void refuses();
};

void TestWebpReader::initTestCase()
{
    m_files.write("prophoto.icc", testprofiles::proPhoto());
    m_files.write("swapped.icc", testprofiles::swappedRedGreen());
    m_files.write("srgb.icc", testprofiles::srgb());

    const QStringList alpha{"-alpha", "set", "-channel", "A", "-fx", "0.2 + 0.8 * i / w", "+channel"};
    const QStringList lossless{"-define", "webp:lossless=true"};
    make("lossy-exif6-swapped.webp", {"-profile", m_files.path("swapped.icc"), "-quality", "80"}, 6);
    make("lossless-prophoto.webp", QStringList{"-profile", m_files.path("prophoto.icc")} + lossless);
    make("lossy-alpha.webp", alpha + QStringList{"-quality", "80"});
    make("lossless-alpha-exif3.webp", alpha + lossless, 3);
    make("lossy-exif8.webp", {"-quality", "90"}, 8);
    // Noise keeps a lossless file large (2.3 MB), so that its data is read
    // in several steps; turned half round, the shown corner is its last rows.
    make("lossless-noise-exif3.webp",
         QStringList{"-resize", "1200x900!", "-attenuate", "0.6", "+noise", "Gaussian"} + lossless, 3);
    run("convert", {"-seed", "7", "-size", "300x200", "plasma:", "(", "+clone", "-negate", ")",
                            "-define", "webp:lossless=true", m_files.path("animated.webp")});
}

void TestWebpReader::matchesReference_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("region");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<int>("tolerance");

    const QSize size(300, 200);
    const QRect corner(0, 0, 181, 149);
    QTest::newRow("lossy, EXIF 6, profile swapping red and green")
        << "lossy-exif6-swapped.webp" << size << QRect(0, 19, 149, 181) << 6 << "swapped.icc" << 0;
    QTest::newRow("lossless, ProPhoto profile")
        << "lossless-prophoto.webp" << size << corner << 1 << "prophoto.icc" << 0;
    QTest::newRow("lossy with alpha") << "lossy-alpha.webp" << size << corner << 1 << "" << 0;
    // The shown corner starts at odd stored coordinates, where libwebp's crop cannot.
    QTest::newRow("lossless with alpha, EXIF 3")
        << "lossless-alpha-exif3.webp" << size << QRect(119, 51, 181, 149) << 3 << "" << 0;
    QTest::newRow("lossy, EXIF 8") << "lossy-exif8.webp" << size << QRect(151, 0, 149, 181) << 8 << "" << 0;
    QTest::newRow("animated: first frame") << "animated.webp" << size << corner << 1 << "" << 0;
    QTest::newRow("lossless, large, shown corner in its last rows")
        << "lossless-noise-exif3.webp" << QSize(1200, 900) << QRect(1019, 751, 181, 149) << 3 << "" << 0;
}

// The stored pixels of the shown corner as ImageMagick decodes them (the
// first frame of an animation), the same on every read.
void TestWebpReader::matchesReference()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(QRect, region);
    QFETCH(int, orientation);
    QFETCH(QString, profile);
    QFETCH(int, tolerance);

    const auto reads = readAfterEachFill([&] { return read(readWebp, m_files.path(file), Shown); }, {0x00, 0xff});
    QCOMPARE(reads.first.error, QString());
    QVERIFY2(reads.difference.isEmpty(), qPrintable(reads.difference));
    const StoredPicture &first = reads.first.stored;

    QCOMPARE(first.size, size);
    QCOMPARE(int(first.orientation), orientation);
    QCOMPARE(first.region, region);
    QCOMPARE(first.iccProfile, profile.isEmpty() ? QByteArray() : m_files.bytes(profile));

    const QImage expected = magick(m_files.path(file), region);
    QVERIFY(!expected.isNull());
    QCOMPARE(difference(first.pixels, expected, tolerance, tolerance), QString());
}

void TestWebpReader::loadsUprightInSrgb_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("tolerance");

    // ImageMagick 6 does not read a WebP's EXIF orientation: it is turned by
    // hand, as orientation 6 turns a quarter clockwise and 8 anticlockwise.
    const QStringList srgb{"-profile", m_files.path("srgb.icc")};
    // Lossy pictures: ImageMagick's decode is up to 2 levels apart before any profile.
    QTest::newRow("lossy, EXIF 6, profile swapping red and green")
        << "lossy-exif6-swapped.webp" << QStringList{"-rotate", "90"} + srgb << 2;
    QTest::newRow("lossless, ProPhoto profile") << "lossless-prophoto.webp" << srgb << 1;
    QTest::newRow("lossless with alpha, EXIF 3") << "lossless-alpha-exif3.webp" << QStringList{"-rotate", "180"} << 0;
    QTest::newRow("lossy, EXIF 8") << "lossy-exif8.webp" << QStringList{"-rotate", "-90"} << 2;
}

// Through the one entry point: upright and in sRGB.
void TestWebpReader::loadsUprightInSrgb()
{
    QFETCH(QString, file);
    QFETCH(QStringList, options);
    QFETCH(int, tolerance);

    const Loaded loaded = load(m_files.path(file), Shown);
    QCOMPARE(loaded.error, QString());
    QCOMPARE(loaded.picture.size(), Shown);
    const QImage expected = magick(m_files.path(file), QRect(QPoint(0, 0), Shown), options);
    QVERIFY(!expected.isNull());
    QCOMPARE(difference(loaded.picture, expected, tolerance, tolerance), QString());
}

void TestWebpReader::readsReducedAsScaled_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("reduction");  // 1: none, and no pixels

    const QStringList lossless{"-define", "webp:lossless=true"};
    make("lossless-304.webp", QStringList{"-resize", "304x200!"} + lossless);
    QTest::newRow("lossless, an eighth") << "lossless-304.webp" << 8 << 8;
    make("lossless-300.webp", lossless);
    QTest::newRow("lossless, an eighth asked, a quarter dividing 300 x 200") << "lossless-300.webp" << 8 << 4;
    make("lossless-301.webp", QStringList{"-resize", "301x200!"} + lossless);
    QTest::newRow("no reduction divides 301") << "lossless-301.webp" << 8 << 1;
    // libwebp would weigh colours by their opacity coarsely or not at all.
    QTest::newRow("lossless with alpha") << "lossless-alpha-exif3.webp" << 2 << 1;
    QTest::newRow("lossy with alpha") << "lossy-alpha.webp" << 2 << 1;
}

// The whole picture at a reduced scale: within a level of ImageMagick's
// average of the full decode over each reduction x reduction square.
void TestWebpReader::readsReducedAsScaled()
{
    QFETCH(QString, file);
    QFETCH(int, asked);
    QFETCH(int, reduction);

    QFile input(m_files.path(file));
    QVERIFY(input.open(QIODevice::ReadOnly));
    StoredPicture stored;
    QCOMPARE(readWebpReduced(input, asked, stored), QString());
    QCOMPARE(stored.reduction, reduction);
    if (reduction == 1) {
        QVERIFY(stored.pixels.isNull());
        return;
    }
    const QSize size = stored.size / reduction;
    const QImage expected = magick(m_files.path(file), QRect(QPoint(0, 0), size),
                                   {"-scale", QStringLiteral("%1x%2!").arg(size.width()).arg(size.height())});
    QCOMPARE(difference(stored.pixels, expected, 1), QString());
}

void TestWebpReader::refuses_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");

    const QByteArray lossy = m_files.bytes("lossy-alpha.webp");
    const QByteArray lossless = m_files.bytes("lossless-prophoto.webp");
    QTest::newRow("lossy, cut in the picture data") << lossy.left(lossy.size() / 2) << "incomplete";
    QTest::newRow("lossless, cut in the picture data") << lossless.left(lossless.size() / 2) << "incomplete";
    QTest::newRow("cut in the header") << lossy.left(20) << "incomplete";

    // A chunk whose size runs past the RIFF it is in.
    QByteArray overrun = lossless;
    overrun.replace(16, 4, le32(0x7ffffff0));
    QTest::newRow("chunk larger than the file") << overrun << "damaged";

    // The lossless data is cut in half and its chunk's size with it: the file
    // is whole, but its picture ends above the shown corner, which EXIF 3
    // puts at the stored bottom. VP8X (18 bytes) and the EXIF after stay.
    const QByteArray noise = m_files.bytes("lossless-noise-exif3.webp");
    const quint32 coded = qFromLittleEndian<quint32>(noise.constData() + 34);
    const quint32 half = coded / 2 & ~1u;
    const QByteArray shortBody = noise.mid(12, 18) + "VP8L" + le32(half) + noise.mid(38, half)
        + noise.mid(38 + (coded + (coded & 1)));
    QTest::newRow("lossless, picture data ends before the shown rows")
        << QByteArray("RIFF") + le32(quint32(shortBody.size() + 4)) + "WEBP" + shortBody << "damaged";

    // libwebp reads from memory: a file beyond what a header is trusted for
    // is refused before it is read whole.
    const QByteArray padding(60 * 1024 * 1024, '\0');
    const QByteArray body = lossy.mid(12) + "JUNK" + le32(quint32(padding.size())) + padding;
    QTest::newRow("60 MiB file") << QByteArray("RIFF") + le32(quint32(body.size() + 4)) + "WEBP" + body
                                 << "more than the 56 MiB";
}

// Refused with the right reason, within the memory budget.
void TestWebpReader::refuses()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);

    m_files.write("refused.webp", file);
    Read result;
    const long growth = peakGrowthKiB([&] { result = read(readWebp, m_files.path("refused.webp"), Shown); });
    QVERIFY2(result.error.contains(reason), qPrintable(result.error));
    QVERIFY(result.stored.pixels.isNull());
    QVERIFY2(growth >= 0 && growth < MemoryRule::OnTrust / 1024, qPrintable(QString::number(growth)));
}

QTEST_GUILESS_MAIN(TestWebpReader)
#include "tst_webpreader.moc"
