// JPEG files as cameras, phones and editors write them, each shown as
// ImageMagick shows it once turned upright and converted to sRGB.
#include "PictureFiles.h"
#include "PictureInput.h"
#include "ReaderChecks.h"
#include "Reference.h"
#include "TestProfiles.h"

#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

const QSize Shown(181, 149);
const QString Srgb = QStringLiteral("/usr/share/color/icc/sRGB.icc");
const QString AdobeRgb = QStringLiteral("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc");

} // namespace

class TestJpegReader : public QObject
{
    Q_OBJECT

    TempFiles m_files;
    QString m_plain;  // a 300 x 200 JPEG: wider than the box, and taller once turned

    QString made(const QString &name, const QStringList &convertArguments)
    {
        const QString path = m_files.path(name);
        reference::run("convert", convertArguments + QStringList{path});
        return path;
    }

    QString copy(const QString &from, const QString &name)
    {
        const QString path = m_files.path(name);
        QFile::copy(from, path);
        return path;
    }

private slots:
    void initTestCase()
    {
        for (const QString &profile : {Srgb, AdobeRgb})
            QVERIFY2(QFile::exists(profile), qPrintable(profile + " is missing: see scripts/setup.sh (icc-profiles-free)"));
        const QString base = m_files.write("base.png", encode(pattern(QSize(300, 200)), "png"));
        m_plain = made("plain.jpg", {base, "-quality", "92"});
    }

    void shows_what_a_colour_managed_viewer_shows_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("reference");  // ImageMagick's options to turn it upright and into sRGB
        QTest::addColumn<int>("tolerance");

        const QStringList upright{"-auto-orient"};
        // To Little CMS's sRGB, the formula itself, as the program converts:
        // icc-profiles-free's samples its curve and is up to 2 levels apart.
        const QStringList toSrgb{"-profile", m_files.write("srgb.icc", testprofiles::srgb())};
        QTest::newRow("baseline") << m_plain << QStringList() << 0;
        QTest::newRow("progressive") << made("progressive.jpg", {m_plain, "-interlace", "JPEG"}) << QStringList() << 0;

        // The phone held upright stores the picture sideways with orientation 6.
        const char *names[] = {"", "", "mirrored", "half turn", "upside-down mirror", "transposed",
                               "sideways phone photo", "transverse", "turned anticlockwise"};
        for (int orientation = 2; orientation <= 8; ++orientation) {
            const QString path = copy(m_plain, QStringLiteral("orientation%1.jpg").arg(orientation));
            reference::run("exiv2", {QStringLiteral("-Mset Exif.Image.Orientation Short %1").arg(orientation), path});
            QTest::addRow("orientation %d, %s", orientation, names[orientation]) << path << upright << 0;
        }

        const QString base = m_files.path("base.png");
        QTest::newRow("Adobe RGB (1998)")
            << made("adobe.jpg", {base, "-profile", Srgb, "-profile", AdobeRgb, "-quality", "92"}) << toSrgb << 1;
        m_files.write("swapped.icc", testprofiles::swappedRedGreen());
        QTest::newRow("profile exchanging red and green")
            << made("swapped.jpg", {m_plain, "-profile", m_files.path("swapped.icc"), "-quality", "92"}) << toSrgb << 1;
        // ImageMagick writes CMYK as Adobe does: inverted, with Adobe's marker.
        const QString cmyk = made("cmyk.jpg", {base, "-colorspace", "CMYK", "-quality", "92"});
        QTest::newRow("CMYK without a profile") << cmyk << QStringList{"-colorspace", "sRGB"} << 2;
        m_files.write("inks.icc", testprofiles::swappedInksCmyk());
        QTest::newRow("CMYK with a profile exchanging cyan and magenta")
            << made("cmyk-profile.jpg", {cmyk, "-profile", m_files.path("inks.icc"), "-quality", "92"}) << toSrgb << 1;
        QTest::newRow("grey") << made("grey.jpg", {base, "-colorspace", "Gray", "-quality", "92"}) << QStringList() << 0;
        const QString sideways = made("sideways-grey.jpg", {m_files.path("orientation6.jpg"), "-colorspace", "Gray"});
        QTest::newRow("sideways grey") << sideways << upright << 0;

        // libjpeg keeps 60 MB of coefficients until the last scan: more than
        // a header is trusted for, given since the file holds the scans.
        const QString large = m_files.write("large.png", encode(pattern(QSize(4000, 2500)), "png"));
        QTest::newRow("progressive 4:4:4, 10 megapixels")
            << made("large.jpg", {large, "-sampling-factor", "1x1", "-interlace", "JPEG", "-quality", "92"})
            << QStringList() << 0;
    }

    void shows_what_a_colour_managed_viewer_shows()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, reference);
        QFETCH(int, tolerance);
        const QImage want = reference::magick(path, QRect(QPoint(0, 0), Shown), reference);

        const auto reads = readerchecks::readAfterEachFill([&] { return picture::load(path, Shown); }, {0xA5, 0x5A});
        QCOMPARE(reads.first.error, QString());
        const QString difference = reference::difference(reads.first.picture, want, tolerance);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QVERIFY2(reads.difference.isEmpty(), qPrintable(reads.difference));
    }

    void shows_what_djpeg_shows_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("upright");  // ImageMagick's options to turn djpeg's decode upright

        const auto bytesOf = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        // Bytes put where libjpeg looks for a marker: it warns of
        // "extraneous bytes before marker" and reads on.
        const auto strayBefore = [&](const QString &from, const char *marker, const QByteArray &stray,
                                     const QString &name) {
            QByteArray file = bytesOf(from);
            const qsizetype at = file.indexOf(marker);
            if (at <= 0)
                qFatal("no marker to put stray bytes before in %s", qPrintable(from));
            return m_files.write(name, file.insert(at, stray));
        };
        QTest::newRow("stray bytes before the tables")
            << strayBefore(m_plain, "\xFF\xDB", QByteArray("\x00\x11junk", 6), "stray.jpg") << QStringList();
        QTest::newRow("a stuffed FF 00 before the tables")
            << strayBefore(m_plain, "\xFF\xDB", QByteArray("\xFF\x00", 2), "ff00.jpg") << QStringList();
        QTest::newRow("stray bytes before the EXIF block, its orientation still honoured")
            << strayBefore(m_files.path("orientation6.jpg"), "\xFF\xE1", QByteArray(16, '\0'), "exif-stray.jpg")
            << QStringList{"-rotate", "90"};
        QTest::newRow("progressive, stray bytes before its first tables")
            << strayBefore(m_files.path("progressive.jpg"), "\xFF\xC4", QByteArray("\x01", 1), "progressive-stray.jpg")
            << QStringList();
    }

    // Shown as libjpeg's own djpeg decodes it.
    void shows_what_djpeg_shows()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, upright);
        const QString decoded = m_files.path("djpeg.ppm");
        QProcess djpeg;
        djpeg.start("djpeg", {"-outfile", decoded, path});
        QVERIFY(djpeg.waitForFinished(60000));
        const QString warnings = QString::fromLocal8Bit(djpeg.readAllStandardError());
        QCOMPARE(djpeg.exitCode(), 2);  // warnings only
        QVERIFY2(warnings.contains("extraneous bytes before marker"), qPrintable(warnings));
        const QImage want = reference::magick(decoded, QRect(QPoint(0, 0), Shown), upright);

        const picture::Loaded loaded = picture::load(path, Shown);
        QCOMPARE(loaded.error, QString());
        QCOMPARE(reference::difference(loaded.picture, want, 0), QString());
    }

    // The whole picture at a reduced scale, as djpeg decodes it at that
    // scale: libjpeg rounds each side up, and reduces at most eightfold.
    void reads_reduced_as_djpeg_does_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("reduction");
        QTest::addColumn<QSize>("size");  // of 301 x 203 pixels

        const QString base = m_files.write("odd.png", encode(pattern(QSize(301, 203)), "png"));
        const QString subsampled = made("odd420.jpg", {base, "-quality", "92", "-sampling-factor", "2x2"});
        const QString full = made("odd444.jpg", {base, "-quality", "92", "-sampling-factor", "1x1"});
        QTest::newRow("a half, colour subsampled") << subsampled << 2 << 2 << QSize(151, 102);
        QTest::newRow("a quarter, full colour") << full << 4 << 4 << QSize(76, 51);
        QTest::newRow("an eighth") << subsampled << 8 << 8 << QSize(38, 26);
        QTest::newRow("a sixteenth asked, an eighth given") << subsampled << 16 << 8 << QSize(38, 26);
        QTest::newRow("progressive, an eighth")
            << made("odd-progressive.jpg", {subsampled, "-interlace", "JPEG"}) << 8 << 8 << QSize(38, 26);
    }

    void reads_reduced_as_djpeg_does()
    {
        QFETCH(QString, path);
        QFETCH(int, asked);
        QFETCH(int, reduction);
        QFETCH(QSize, size);
        const QString decoded = m_files.path("djpeg-reduced.ppm");
        reference::run("djpeg", {"-scale", QStringLiteral("1/%1").arg(reduction), "-outfile", decoded, path});
        const QImage want = reference::magick(decoded, QRect(QPoint(0, 0), size));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        picture::StoredPicture stored;
        QCOMPARE(picture::readJpegReduced(file, asked, stored), QString());
        QCOMPARE(stored.reduction, reduction);
        QCOMPARE(stored.size, QSize(301, 203));
        QCOMPARE(stored.pixels.size(), size);
        QCOMPARE(reference::difference(stored.pixels, want, 0), QString());
    }

    void refuses_damaged_files_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");

        // A marker in the middle of the picture's data, as a bad copy leaves:
        // libjpeg reads on with a guess and only warns.
        QFile plain(m_plain);
        QVERIFY(plain.open(QIODevice::ReadOnly));
        QByteArray bytes = plain.readAll();
        const qsizetype scan = bytes.indexOf("\xFF\xDA");
        const qsizetype data = scan + 2 + (quint8(bytes[scan + 2]) << 8 | quint8(bytes[scan + 3]));
        bytes[data + 40] = char(0xFF);
        bytes[data + 41] = char(0xD3);
        const QString corrupt = m_files.write("corrupt.jpg", bytes);
        QVERIFY(reference::run("convert", {corrupt, "null:"}).contains("Corrupt JPEG data"));
        QTest::newRow("corrupt data") << corrupt << "damaged (Corrupt JPEG data";

        // Stray bytes after a scan: the scan may have been cut short, or its
        // decoder lost its way in damaged data.
        QFile progressiveFile(m_files.path("progressive.jpg"));
        QVERIFY(progressiveFile.open(QIODevice::ReadOnly));
        QByteArray scans = progressiveFile.readAll();
        const qsizetype secondScan = scans.indexOf("\xFF\xDA", scans.indexOf("\xFF\xDA") + 2);
        QVERIFY(secondScan > 0);
        const QString afterScan = m_files.write("stray-after-scan.jpg", scans.insert(secondScan, QByteArray(8, '\x11')));
        QVERIFY(reference::run("convert", {afterScan, "null:"}).contains("extraneous bytes"));
        QTest::newRow("stray bytes after a scan") << afterScan << "damaged (Corrupt JPEG data";

        // Upright, the sideways photo's corner is its stored bottom rows.
        QFile sideways(m_files.path("orientation6.jpg"));
        QVERIFY(sideways.open(QIODevice::ReadOnly));
        const QByteArray whole = sideways.readAll();
        QTest::newRow("sideways photo cut off") << m_files.write("cut6.jpg", whole.left(whole.size() * 2 / 3))
                                                << "incomplete";
        QTest::newRow("cut in its header") << m_files.write("cuthead.jpg", whole.left(100)) << "incomplete";

        // The header of a 12-bit picture (extended, SOF1), which libjpeg
        // refuses before it reads any coded data.
        QByteArray twelve = whole;
        const qsizetype baseline = twelve.indexOf("\xFF\xC0");
        QVERIFY(baseline > 0);
        twelve[baseline + 1] = char(0xC1);
        twelve[baseline + 4] = char(12);
        QTest::newRow("12-bit samples") << m_files.write("twelve.jpg", twelve)
                                        << "it is a 12-bit JPEG, which this program cannot read.";

        // A 16 x 16 progressive picture whose header claims 6000 x 4000: its
        // scans hold a few hundred bytes where 1.1 million blocks take at
        // least 140 kB.
        QFile smallFile(made("small.jpg", {m_files.path("base.png"), "-crop", "16x16+0+0", "-sampling-factor", "1x1",
                                           "-interlace", "JPEG"}));
        QVERIFY(smallFile.open(QIODevice::ReadOnly));
        QByteArray small = smallFile.readAll();
        const qsizetype frame = small.indexOf("\xFF\xC2");
        QVERIFY(frame > 0);
        small[frame + 5] = char(4000 >> 8), small[frame + 6] = char(4000 & 0xFF);
        small[frame + 7] = char(6000 >> 8), small[frame + 8] = char(6000 & 0xFF);
        QTest::newRow("progressive claiming 24 megapixels") << m_files.write("claiming.jpg", small) << "incomplete";

        // Arithmetic coding has no least size a block takes: a flat picture of
        // 20 megapixels is a few hundred bytes, so only what a header is
        // trusted for is given.
        const QString flat = m_files.path("flat.ppm");
        reference::run("convert", {"-size", "5000x4000", "xc:gray", flat});
        const QString arithmetic = m_files.path("arithmetic.jpg");
        reference::run("cjpeg", {"-arithmetic", "-progressive", "-outfile", arithmetic, flat});
        QTest::newRow("arithmetic-coded progressive, 20 megapixels") << arithmetic << "more than the 56 MiB";
    }

    // Refused before libjpeg allocates what the header claims.
    void refuses_damaged_files()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        picture::Loaded loaded;
        const long growth = readerchecks::peakGrowthKiB([&] { loaded = picture::load(path, Shown); });
        QVERIFY(loaded.picture.isNull());
        QVERIFY2(loaded.error.contains(reason), qPrintable(loaded.error));
        QVERIFY2(growth >= 0 && growth < 8 * 1024, qPrintable(QString::number(growth)));
    }
};

QTEST_MAIN(TestJpegReader)
#include "tst_jpegreader.moc"
