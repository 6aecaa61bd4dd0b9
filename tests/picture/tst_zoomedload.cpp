// Zoomed out, each pixel shown is the area average of the upright sRGB pixels
// it covers: within a level of ImageMagick's -scale of the full decode at
// halves, and within two at fit, whether the file is read at a reduced scale
// or at its own size a band of rows at a time.
#include "MemoryRule.h"
#include "PictureFiles.h"
#include "PictureInput.h"
#include "ReaderChecks.h"
#include "Reference.h"
#include "ZoomedRead.h"

#include <QTest>

#include <malloc.h>

namespace {

const QSize Shown(181, 149);
// Wide enough that at fit, 181 pixels across, each pixel shown spans 66 of
// the picture's: the span at which a reduced read is taken. Its sides leave
// a short last row and column at every reduction, and blocks that JPEG pads.
const QSize Odd(12003, 603);
// WebP is read reduced only where the reduction divides both sides.
const QSize Even(12000, 600);

// Fine detail: 13-pixel squares, whose edges fall on JPEG's 8-pixel blocks
// only now and then, in six colours that no decode clips.
QImage checkerboard(QSize size)
{
    static const QRgb Colours[] = {qRgb(200, 70, 80),   qRgb(70, 170, 90),   qRgb(80, 90, 200),
                                   qRgb(200, 190, 70), qRgb(190, 190, 190), qRgb(60, 60, 60)};
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = Colours[(x / 13 + 2 * (y / 13)) % 6];
    }
    return image;
}

// A file the pictures are written to.
struct File
{
    const char *what;
    QString path;
    bool even;     // of Even's size, else of Odd's
    bool inBands;  // read by the test in about six bands, not by the library's choice
    bool reducedAtFit;
};

struct Zoomed
{
    const char *name;
    QSize odd, even;  // the scaled sizes of Odd and Even, worked by hand
    QRect wanted;
    QRect oddPart, evenPart;  // where the part lies once moved and cut
    int tolerance;
};

// Halves are round(whole / 2^k) a side; fit is the largest size within the
// box: 181 x round(603 * 181 / 12003 = 9.09), 181 x round(600 * 181 / 12000 = 9.05).
const Zoomed Zooms[] = {
    {"1/2", {6002, 302}, {6000, 300}, {2000, 100, 181, 149}, {2000, 100, 181, 149}, {2000, 100, 181, 149}, 1},
    {"1/8", {1500, 75}, {1500, 75}, {500, 0, 181, 149}, {500, 0, 181, 75}, {500, 0, 181, 75}, 1},
    {"fit", {181, 9}, {181, 9}, {0, 0, 181, 149}, {0, 0, 181, 9}, {0, 0, 181, 9}, 2},
};

} // namespace

class TestZoomedLoad : public QObject
{
    Q_OBJECT

    TempFiles m_files;
    QList<std::pair<const char *, QList<File>>> m_pictures;  // each picture, and the files it is written to

    QString converted(const QString &from, const QString &name, const QStringList &options)
    {
        return reference::convert(from, options, m_files.path(name));
    }

private slots:
    void initTestCase()
    {
        // A photograph: a gradient under noise.
        const QString photo = m_files.path("photo.png");
        reference::run("convert", {"-seed", "7", "-size", QStringLiteral("%1x%2").arg(Odd.width()).arg(Odd.height()),
                                   "-define", "gradient:angle=45", "gradient:#203060-#e0a070", "-attenuate", "0.15",
                                   "+noise", "Gaussian", "-depth", "8", photo});
        const QString checkers = m_files.write("checkers.png", encode(checkerboard(Odd), "png"));
        for (const auto &[kind, source] : {std::pair{"photo", photo}, std::pair{"checkerboard", checkers}}) {
            const auto name = [kind](const char *what) { return QStringLiteral("%1-%2").arg(kind, what); };
            const QString even = converted(
                source, name("even.png"),
                {"-crop", QStringLiteral("%1x%2+0+0").arg(Even.width()).arg(Even.height()), "+repage"});
            // Stored on its side, as a phone held upright stores it: the
            // short row a reduction leaves at the stored bottom comes first
            // once turned.
            const QString turned = converted(source, name("turned.jpg"), {"-rotate", "-90", "-quality", "92"});
            reference::run("exiv2", {"-Mset Exif.Image.Orientation Short 6", turned});
            const QStringList jpeg{"-quality", "92", "-sampling-factor"};
            m_pictures.append(
                {kind,
                 {
                     {"JPEG 4:2:0", converted(source, name("420.jpg"), jpeg + QStringList{"2x2"}), false, false, true},
                     {"JPEG 4:4:4", converted(source, name("444.jpg"), jpeg + QStringList{"1x1"}), false, false, true},
                     {"JPEG turned by EXIF 6", turned, false, false, true},
                     {"lossy WebP", converted(even, name("lossy.webp"), {"-quality", "90"}), true, false, true},
                     {"lossless WebP", converted(even, name("lossless.webp"), {"-define", "webp:lossless=true"}), true,
                      false, true},
                     // No reduction divides its sides: read at its own size.
                     {"lossy WebP of odd size", converted(source, name("odd.webp"), {"-quality", "90"}), false, false,
                      false},
                     {"PNG", source, false, false, false},
                     // Each band read from the file anew.
                     {"PNG in bands", source, false, true, false},
                 }});
        }
        // What is measured below is given back to the system when freed,
        // not kept by malloc for the next allocation to reuse unseen.
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    }

    void matches_the_full_decode_scaled_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("even");
        QTest::addColumn<QSize>("scaled");
        QTest::addColumn<QRect>("wanted");
        QTest::addColumn<QRect>("part");
        QTest::addColumn<int>("tolerance");
        QTest::addColumn<bool>("inBands");
        for (const auto &[kind, files] : std::as_const(m_pictures))
            for (const File &file : files)
                for (const Zoomed &zoom : Zooms)
                    QTest::addRow("%s, %s, %s", kind, file.what, zoom.name)
                        << file.path << file.even << (file.even ? zoom.even : zoom.odd) << zoom.wanted
                        << (file.even ? zoom.evenPart : zoom.oddPart) << zoom.tolerance << file.inBands;
    }

    void matches_the_full_decode_scaled()
    {
        QFETCH(QString, path);
        QFETCH(bool, even);
        QFETCH(QSize, scaled);
        QFETCH(QRect, wanted);
        QFETCH(QRect, part);
        QFETCH(int, tolerance);
        QFETCH(bool, inBands);
        const picture::ZoomedOut zoom{even ? Even : Odd, scaled};
        // What the part covers of the picture, a sixth at a time.
        const qint64 bandPixels = qint64(part.width()) * zoom.whole.width() / scaled.width() * part.height()
                                  * zoom.whole.height() / scaled.height() / 6;

        const picture::ZoomedPart loaded =
            inBands ? picture::zoomedRead([&](const QRect &band) { return picture::load(path, band); }, wanted, zoom,
                                          bandPixels)
                    : picture::loadZoomedOut(path, wanted, nullptr, zoom);

        QCOMPARE(loaded.error, QString());
        QCOMPARE(loaded.whole, zoom.whole);
        QCOMPARE(loaded.part, part);
        const QImage expected = reference::magick(
            path, part, {"-auto-orient", "-scale", QStringLiteral("%1x%2!").arg(scaled.width()).arg(scaled.height())});
        const QString difference =
            reference::difference(loaded.picture.convertToFormat(QImage::Format_ARGB32), expected, tolerance);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // At fit, each pixel shown spans 66 of the picture's: a JPEG or WebP is
    // read at half its size, in less memory than read at its own size a band
    // at a time, by at least half the full-size picture (a lossless WebP
    // still holds its whole decode inside libwebp).
    void reads_reduced_at_fit_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("even");
        for (const File &file : std::as_const(m_pictures.first().second))
            if (file.reducedAtFit)
                QTest::newRow(file.what) << file.path << file.even;
    }

    void reads_reduced_at_fit()
    {
        QFETCH(QString, path);
        QFETCH(bool, even);
        const picture::ZoomedOut zoom{even ? Even : Odd, QSize(181, 9)};
        const QRect wanted(QPoint(0, 0), Shown);

        picture::ZoomedPart loaded;
        const long reducedKiB =
            readerchecks::peakGrowthKiB([&] { loaded = picture::loadZoomedOut(path, wanted, nullptr, zoom); });
        const long bandKiB = readerchecks::peakGrowthKiB([&] {
            picture::zoomedRead([&](const QRect &band) { return picture::load(path, band); }, wanted, zoom,
                                picture::MemoryRule::KeptPixels);
        });

        QCOMPARE(loaded.error, QString());
        QCOMPARE(loaded.picture.size(), zoom.size);
        const long fullKiB = long(qint64(zoom.whole.width()) * zoom.whole.height() * 4 / 1024);
        QVERIFY2(reducedKiB >= 0 && reducedKiB + fullKiB / 2 < bandKiB,
                 qPrintable(QStringLiteral("%1 KiB reduced, %2 KiB in bands").arg(reducedKiB).arg(bandKiB)));
    }

    // A run-length BMP whose header claims 12552 x 197121 pixels, which its
    // data leaves transparent at once, as fuzzing found. Every pixel a view covers is read and
    // averaged, a band at a time, each band decoded from the file's start, so
    // a view may cover no more than the 100 megapixels a reader decodes whole
    // for one part: beyond that it is refused before anything is read.
    // Covered: 181 x 12552 / 196 = 11591.3 and 149 x 197121 / 3080 = 9536.05
    // pixels at 1/64, rounded out; 149 x 197121 / 1540 = 19072.1 rows at 1/128.
    void a_view_covers_no_more_than_a_whole_decode_data()
    {
        QTest::addColumn<QSize>("scaled");
        QTest::addColumn<QString>("covered");  // as the refusal gives it; empty where the view is shown
        QTest::newRow("1/32, 27.6 megapixels covered") << QSize(392, 6160) << QString();
        QTest::newRow("1/64, just over") << QSize(196, 3080) << QStringLiteral("11592 \u00D7 9537 pixels (110.6 megapixels)");
        QTest::newRow("1/128") << QSize(98, 1540) << QStringLiteral("12552 \u00D7 19073 pixels (239.4 megapixels)");
    }

    void a_view_covers_no_more_than_a_whole_decode()
    {
        QFETCH(QSize, scaled);
        QFETCH(QString, covered);
        const QString path = m_files.write("claims.bmp", rle8Bmp(QSize(12552, 197121), QByteArray("\0\1", 2)));
        const picture::Loaded opened = picture::load(path, QRect(QPoint(0, 0), Shown));
        QCOMPARE(opened.error, QString());
        QCOMPARE(opened.whole, QSize(12552, 197121));

        const picture::ZoomedPart zoomed =
            picture::loadZoomedOut(path, QRect(QPoint(0, 0), Shown), nullptr, {opened.whole, scaled});
        if (covered.isEmpty()) {
            QCOMPARE(zoomed.error, QString());
            QCOMPARE(zoomed.picture.size(), Shown.boundedTo(scaled));
        } else {
            QVERIFY(zoomed.picture.isNull());
            QVERIFY2(zoomed.error.contains(path) && zoomed.error.contains(covered)
                         && zoomed.error.contains(QStringLiteral("more than the 100 megapixels")),
                     qPrintable(zoomed.error));
        }
    }
};

QTEST_MAIN(TestZoomedLoad)
#include "tst_zoomedload.moc"
