// The shown picture without a window: each move shows exactly what the
// library reads directly at that place, whether the part is read from the
// file, copied from the whole picture kept after it opened, or converted from
// the whole decode its reader kept.
#include "PictureFiles.h"
#include "PictureInputModule.h"
#include "Reference.h"
#include "ShownPicture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QtEndian>

namespace {

const QSize Shown(181, 149);
const QSize Size(600, 420);

// Red and green are x and y within a square of 256, blue which square: a part
// read from the wrong place differs.
QImage spelledOut(QSize size, int shift = 0)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x + shift) & 255, y & 255, 16 * (x >> 8) + (y >> 8)));
    return image;
}

picture::Loaded opened(ShownPicture &shown, const QString &path)
{
    const picture::Loaded loaded = PictureInputModule::load(path, Shown);
    if (loaded.error.isEmpty())
        shown.showFile(path, loaded);
    return loaded;
}

} // namespace

class TestShownPicture : public QObject
{
    Q_OBJECT

    TempFiles m_files;

    // A wheel notch, the keys' far moves and moves past the edges, with where each lands.
    static QList<std::pair<QPoint, QPoint>> moves()
    {
        // 600 - 181 = 419, 420 - 149 = 271: the farthest the box reaches.
        return {{{0, 60}, {0, 60}},       {{0, 120}, {0, 120}},       {{419, 271}, {419, 271}}, {{250, 171}, {250, 171}},
                {{1000, 1000}, {419, 271}}, {{-40, -3}, {0, 0}}, {{61, 0}, {61, 0}}};
    }

    // `png`, `size` pixels, cut into tiles of 128 x 128, each coded by
    // heif-enc, then wrapped into a grid of that size by heif_grid.py with
    // `options` (heif-enc 1.15 writes no grids), and libheif's own decode of
    // it beside it, as `name` + ".png".
    QString heifGrid(const QString &png, QSize size, const QString &name, const QStringList &options = {})
    {
        constexpr int Tile = 128;
        const int columns = (size.width() + Tile - 1) / Tile, rows = (size.height() + Tile - 1) / Tile;
        const QString prefix = m_files.path(name + " tile ");
        reference::run("convert", {png, "-background", "black", "-extent",
                                   QStringLiteral("%1x%2").arg(columns * Tile).arg(rows * Tile), "-crop",
                                   QStringLiteral("%1x%1").arg(Tile), "+repage", prefix + "%03d.png"});
        QStringList encode{"-q", "90", "-o", prefix + "s.heic"};
        for (int i = 0; i < columns * rows; ++i)
            encode << prefix + QStringLiteral("%1.png").arg(i, 3, 10, QLatin1Char('0'));
        reference::run("heif-enc", encode);
        reference::run("python3", QStringList{HEIF_GRID_SCRIPT, prefix + "s.heic", m_files.path(name), "--columns",
                                              QString::number(columns), "--rows", QString::number(rows), "--width",
                                              QString::number(size.width()), "--height",
                                              QString::number(size.height())}
                                      + options);
        reference::run("heif-convert", {"--quiet", m_files.path(name), m_files.path(name + ".png")});
        return m_files.path(name);
    }

private slots:
    void initTestCase()
    {
        const QImage upright = spelledOut(Size);
        m_files.write("plain.png", encode(upright, "png"));
        m_files.write("plain.bmp", encode(upright, "bmp"));
        m_files.write("plain.gif", gif(spelledOut(Size).convertToFormat(QImage::Format_Indexed8)));
        m_files.write("lossless.webp", encode(upright, "webp", 100));
        const auto convert = [this](const char *to, const QStringList &options) {
            reference::run("convert", QStringList{m_files.path("plain.png")} + options + QStringList{m_files.path(to)});
        };
        convert("interlaced.png", {"-interlace", "PNG"});
        convert("tiles.tif", {"-define", "tiff:tile-geometry=64x64"});
        convert("strips.tif", {"-compress", "lzw", "-define", "tiff:rows-per-strip=16"});
        convert("sideways.tif", {"-rotate", "270", "-orient", "RightTop", "-define", "tiff:rows-per-strip=16"});
        convert("lossy.webp", {"-quality", "80"});
        convert("lossy alpha.webp",
                {"-alpha", "set", "-channel", "A", "-fx", "0.2 + 0.8 * i / w", "+channel", "-quality", "80"});
        convert("plain.jpg", {"-quality", "92"});
        convert("progressive.jpg", {"-quality", "92", "-interlace", "JPEG"});
        convert("sideways.jpg", {"-rotate", "270", "-quality", "92"});
        convert("sideways progressive.jpg", {"-rotate", "270", "-quality", "92", "-interlace", "JPEG"});
        for (const char *sideways : {"sideways.jpg", "sideways progressive.jpg"})
            reference::run("exiv2", {"-M", "set Exif.Image.Orientation Short 6", m_files.path(sideways)});
        reference::run("heif-enc", {"-q", "90", m_files.path("plain.png"), "-o", m_files.path("whole.heic")});
        heifGrid(m_files.path("plain.png"), Size, "grid.heic");
        // As a phone stores it: sideways, turned by irot, and cropped by clap
        // to 420 x 600 from (20, 15), its centre 10 right of the grid's and 7.5 below.
        convert("sideways padded.png", {"-rotate", "90", "-background", "black", "-gravity", "southeast", "-extent",
                                        "440x615"});
        heifGrid(m_files.path("sideways padded.png"), QSize(440, 615), "cropped sideways grid.heic",
                 {"--clap", "420,600,10,15/2", "--irot", "1"});
    }

    void moves_show_what_the_file_holds_there_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("kept");  // the whole picture is kept, else every move reads the file
        QTest::addColumn<bool>("whole");  // its reader decodes the whole picture for any part
        QTest::addColumn<bool>("decodeKept");  // and keeps that decode
        const QSet<QString> decodedWhole{"interlaced.png", "progressive.jpg", "sideways progressive.jpg", "whole.heic"};
        const QSet<QString> decodeKept{"plain.png", "interlaced.png", "lossless.webp", "lossy.webp",
                                       "lossy alpha.webp", "progressive.jpg", "sideways progressive.jpg",
                                       "whole.heic", "tiles.tif", "strips.tif", "sideways.tif", "grid.heic",
                                       "cropped sideways grid.heic"};
        for (const char *file : {"plain.png", "interlaced.png", "plain.gif", "tiles.tif", "strips.tif", "sideways.tif",
                                 "plain.bmp", "lossless.webp", "lossy.webp", "lossy alpha.webp", "plain.jpg",
                                 "progressive.jpg", "sideways.jpg", "sideways progressive.jpg", "whole.heic",
                                 "grid.heic", "cropped sideways grid.heic"}) {
            const bool whole = decodedWhole.contains(QString::fromLatin1(file));
            const bool decode = decodeKept.contains(QString::fromLatin1(file));
            QTest::addRow("%s, read at each move", file) << m_files.path(file) << false << whole << decode;
            QTest::addRow("%s, kept whole", file) << m_files.path(file) << true << whole << decode;
        }
    }

    void moves_show_what_the_file_holds_there()
    {
        QFETCH(QString, file);
        QFETCH(bool, kept);
        QFETCH(bool, whole);
        QFETCH(bool, decodeKept);
        const QImage decodedWhole = PictureInputModule::load(file, QRect(QPoint(0, 0), Size)).picture;
        ShownPicture shown(Shown, kept ? picture::MemoryRule::KeptPixels : 0);
        const picture::Loaded opening = opened(shown, file);
        QCOMPARE(opening.error, QString());
        QCOMPARE(opening.decodedWhole, whole);
        QCOMPARE(bool(opening.decoded), decodeKept);
        // Such a picture is not decoded a second time: its reader's decode
        // is kept, or it is read whole when a move first asks for it.
        if (whole)
            QCOMPARE(shown.wholeAtHand(), kept && decodeKept);
        QCOMPARE(shown.whole(), Size);
        QVERIFY(shown.movable());
        // The first moves may come before the whole picture is at hand, the later ones after.
        for (int round = 0; round < 2; ++round) {
            if (round == 1 && kept)
                QTRY_VERIFY(shown.wholeAtHand());
            for (const auto &[asked, lands] : moves()) {
                const picture::Loaded moved = shown.moveTo(asked);
                QCOMPARE(moved.error, QString());
                QCOMPARE(moved.part, QRect(lands, Shown));
                QCOMPARE(shown.part(), QRect(lands, Shown));
                // Read alone or kept whole, a part is the same part of the whole picture.
                const QImage direct = PictureInputModule::load(file, QRect(lands, Shown)).picture;
                QCOMPARE(reference::difference(moved.picture, direct, 0), QString());
                QCOMPARE(reference::difference(moved.picture, decodedWhole.copy(QRect(lands, Shown)), 0), QString());
            }
        }
        QVERIFY(!kept || shown.wholeAtHand());
    }

    // Parts no move asks for: narrower (which libjpeg cannot crop again), as
    // wide as the picture, and a single pixel; of a plain PNG and a WebP,
    // below and then above what its open decoded, before and after the rest
    // is decoded; of a grid, the bottom right's tile alone.
    void a_kept_decode_gives_any_part_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reference");  // libheif's own decode, for a grid
        for (const char *file : {"plain.png", "interlaced.png", "lossless.webp", "lossy.webp", "lossy alpha.webp",
                                 "progressive.jpg", "sideways progressive.jpg", "whole.heic", "tiles.tif",
                                 "strips.tif", "sideways.tif"})
            QTest::addRow("%s", file) << m_files.path(file) << QString();
        for (const char *file : {"grid.heic", "cropped sideways grid.heic"})
            QTest::addRow("%s", file) << m_files.path(file) << m_files.path(QString::fromLatin1(file) + ".png");
    }

    void a_kept_decode_gives_any_part()
    {
        QFETCH(QString, file);
        QFETCH(QString, reference);
        const picture::Loaded opening = PictureInputModule::load(file, Shown);
        QVERIFY(opening.decoded);
        const QImage decodedWhole = PictureInputModule::load(file, QRect(QPoint(0, 0), Size)).picture;
        const QRect parts[] = {{QPoint(200, 100), Shown}, {7, 9, 50, 60}, {0, 300, Size.width(), 20}, {599, 419, 1, 1},
                               {QPoint(3, 5), Shown}};
        for (int round = 0; round < 2; ++round) {
            if (round == 1) {
                opening.decoded->complete(nullptr);
                QVERIFY(opening.decoded->complete());
            }
            for (const QRect &part : parts) {
                const picture::Loaded given = opening.decoded->part(part);
                QCOMPARE(given.error, QString());
                QCOMPARE(given.part, part);
                QVERIFY(!given.decoded);
                const QImage direct = PictureInputModule::load(file, part).picture;
                QCOMPARE(reference::difference(given.picture, direct, 0), QString());
                QCOMPARE(reference::difference(given.picture, decodedWhole.copy(part), 0), QString());
                if (!reference.isEmpty())
                    QCOMPARE(reference::difference(given.picture, reference::magick(reference, part), 1), QString());
            }
        }
    }

    // A plain PNG cut off, a lossless WebP whose coded data ends, a TIFF
    // damaged in a strip, or a HEIC grid in a tile, below the part it opens
    // at opens all the same; the
    // damage shows only once a move reaches it, whether the open's decode has
    // gone on to it in the background or not, and loses nothing shown.
    void damage_below_the_opening_part_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("waitForTheRest");
        QTest::addColumn<QString>("error");
        for (const bool wait : {false, true}) {
            const char *when = wait ? "moved once the rest was tried" : "moved at once";
            QTest::addRow("PNG cut off, %s", when) << "cut.png" << wait << "incomplete";
            // libwebp, given all the coded data and wanting more, finds it broken.
            QTest::addRow("lossless WebP whose data ends early, %s", when) << "cut.webp" << wait << "damaged";
            QTest::addRow("TIFF with a damaged lower strip, %s", when) << "damaged.tif" << wait << "damaged";
            QTest::addRow("HEIC grid with a garbled lower tile, %s", when) << "damaged.heic" << wait << "damaged";
        }
    }

    void damage_below_the_opening_part()
    {
        QFETCH(QString, name);
        QFETCH(bool, waitForTheRest);
        QFETCH(QString, error);
        // Blue as noise spreads the compressed data evenly over the rows, so
        // that three quarters of a PNG's reach well below the 60 + 149 rows
        // shown after a notch and stop well above the bottom.
        QImage noisy = spelledOut(Size);
        QRandomGenerator noise(18);
        for (int y = 0; y < Size.height(); ++y)
            for (int x = 0; x < Size.width(); ++x)
                noisy.setPixel(x, y, (noisy.pixel(x, y) & 0xffffff00) | noise.bounded(256));
        const QByteArray bytes = encode(noisy, "png");
        QString path;
        if (name.endsWith(".png")) {
            path = m_files.write(name, bytes.left(bytes.size() * 3 / 4));
        } else if (name.endsWith(".webp")) {
            // RIFF, WEBP, then the one chunk of lossless coded data: the
            // chunk and the file end after three quarters of it, so that
            // the file is whole but its picture is not.
            QByteArray coded = encode(noisy, "webp", 100);
            QCOMPARE(coded.mid(12, 4), QByteArray("VP8L"));
            const quint32 kept = qFromLittleEndian<quint32>(coded.constData() + 16) * 3 / 4 & ~1u;
            coded.truncate(20 + kept);
            qToLittleEndian(kept, coded.data() + 16);
            qToLittleEndian(quint32(coded.size() - 8), coded.data() + 4);
            path = m_files.write(name, coded);
        } else if (name.endsWith(".heic")) {
            // The tile at the left of the fourth row of 128 (rows 384 to 419)
            // garbled as the HEIF reader's own tests garble a tile: its data,
            // as heif-enc wrote it, found in the grid.
            path = heifGrid(m_files.write("noisy.png", bytes), Size, name);
            reference::run("python3", {"-c", R"(import sys
sys.path.insert(0, sys.argv[3])
import heif_grid
tiles = open(sys.argv[2], 'rb').read()
meta = heif_grid.Meta({kind: body for kind, body, _ in heif_grid.boxes(tiles)}['meta'])
at, length = meta.extents[sorted(i for i, kind in meta.types.items() if kind == 'hvc1')[3 * 5]][0]
d = bytearray(open(sys.argv[1], 'rb').read())
at = d.index(tiles[at:at + length])
d[at:at + 64] = b'\x55' * 64
open(sys.argv[1], 'wb').write(d))", path, path + " tile s.heic", QFileInfo(QStringLiteral(HEIF_GRID_SCRIPT)).absolutePath()});
        } else {
            // The LZW strip holding row 330 zeroed, which libtiff's decoder
            // refuses, found through the file's own strip tables.
            path = m_files.path(name);
            reference::run("convert", {m_files.write("noisy.png", bytes), "-compress", "lzw", "-define",
                                       "tiff:rows-per-strip=16", path});
            reference::run("python3", {"-c", R"(import struct, sys
d = bytearray(open(sys.argv[1], 'rb').read())
e = '<' if d[:2] == b'II' else '>'
ifd = struct.unpack_from(e + 'I', d, 4)[0]
tags = {}
for i in range(struct.unpack_from(e + 'H', d, ifd)[0]):
    tag, kind, count, value = struct.unpack_from(e + 'HHII', d, ifd + 2 + 12 * i)
    at = value if {3: 2, 4: 4}.get(kind, 0) * count > 4 else ifd + 2 + 12 * i + 8
    tags[tag] = struct.unpack_from(e + ('H' if kind == 3 else 'I') * count, d, at)
strip = 330 // tags[278][0]
d[tags[273][strip]:tags[273][strip] + tags[279][strip]] = bytes(tags[279][strip])
open(sys.argv[1], 'wb').write(d))", path});
        }
        const picture::Loaded opening = PictureInputModule::load(path, Shown);
        QCOMPARE(opening.error, QString());
        QVERIFY(opening.decoded);
        if (waitForTheRest) {
            opening.decoded->complete(nullptr);
            QVERIFY(!opening.decoded->complete());
        }
        ShownPicture shown(Shown);
        shown.showFile(path, opening);
        // The lossy grid as libheif decoded it before its tile was garbled.
        const bool lossy = name.endsWith(".heic");
        const auto expected = [&](QPoint at) {
            return lossy ? reference::magick(path + ".png", QRect(at, Shown))
                         : noisy.copy(QRect(at, Shown)).convertToFormat(QImage::Format_ARGB32);
        };
        picture::Loaded moved = shown.moveTo(QPoint(0, 60));
        QCOMPARE(moved.error, QString());
        QCOMPARE(reference::difference(moved.picture, expected(QPoint(0, 60)), lossy ? 1 : 0), QString());

        moved = shown.moveTo(QPoint(0, 271));
        QVERIFY2(moved.error.contains(error), qPrintable(moved.error));
        QVERIFY(moved.picture.isNull());
        QCOMPARE(shown.part(), QRect(QPoint(0, 60), Shown));
        QVERIFY(!shown.wholeAtHand());

        moved = shown.moveTo(QPoint(10, 20));
        QCOMPARE(moved.error, QString());
        QCOMPARE(reference::difference(moved.picture, expected(QPoint(10, 20)), lossy ? 1 : 0), QString());
    }

    void a_file_changed_after_it_opened_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("rewrittenAs");  // empty: deleted
        QTest::addColumn<QString>("error");      // empty: the new file's part shows
        const QString changed = QStringLiteral("has changed since it was opened");
        QTest::newRow("rewritten at the same size") << "changing.png" << Size << QString();
        QTest::newRow("rewritten at another size") << "changing.png" << QSize(500, 420) << changed;
        QTest::newRow("deleted") << "changing.png" << QSize() << QStringLiteral("does not exist");
        // Its reader's decode kept instead of the whole picture.
        QTest::newRow("progressive JPEG rewritten at the same size") << "changing.jpg" << Size << QString();
        QTest::newRow("progressive JPEG rewritten at another size") << "changing.jpg" << QSize(500, 420) << changed;
    }

    void a_file_changed_after_it_opened()
    {
        QFETCH(QString, name);
        QFETCH(QSize, rewrittenAs);
        QFETCH(QString, error);
        // A progressive JPEG, written lossless-looking enough to tell its pictures apart.
        const auto write = [&](QSize size, int shift) {
            const QString png = m_files.write("changing source.png", encode(spelledOut(size, shift), "png"));
            if (name.endsWith(".png"))
                return m_files.write(name, encode(spelledOut(size, shift), "png"));
            reference::run("convert", {png, "-quality", "100", "-interlace", "JPEG", m_files.path(name)});
            return m_files.path(name);
        };
        const QString path = write(Size, 0);
        ShownPicture shown(Shown);
        QCOMPARE(opened(shown, path).error, QString());
        QTRY_VERIFY(shown.wholeAtHand());
        if (rewrittenAs.isEmpty())
            QVERIFY(QFile::remove(path));
        else
            write(rewrittenAs, 7);

        const picture::Loaded moved = shown.moveTo(QPoint(100, 100));
        if (!error.isEmpty()) {
            QVERIFY2(moved.error.contains(error), qPrintable(moved.error));
            QVERIFY(moved.picture.isNull());
            QCOMPARE(shown.part(), QRect(QPoint(0, 0), Shown));
            return;
        }
        QCOMPARE(moved.error, QString());
        // Never the pixels kept from before: those of the file as it is now
        // (of a JPEG, what it decodes to, checked against djpeg in its own tests).
        const QRect part(QPoint(100, 100), Shown);
        const QImage now = name.endsWith(".png")
            ? spelledOut(Size, 7).copy(part).convertToFormat(QImage::Format_ARGB32)
            : PictureInputModule::load(path, part).picture;
        QCOMPARE(reference::difference(moved.picture, now, 0), QString());
    }

    // A large picture takes long enough to read whole that what follows
    // comes while it is being read: a plain PNG's and a WebP's decode goes
    // on from where the open stopped, a few rows at a time.
    void another_picture_or_the_end_while_the_whole_is_read_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("PNG") << "large.png";
        QTest::newRow("lossless WebP") << "large.webp";
        QTest::newRow("lossy WebP") << "large lossy.webp";
    }

    void another_picture_or_the_end_while_the_whole_is_read()
    {
        QFETCH(QString, name);
        const QSize large(4800, 4800);  // 23 megapixels, within what is kept
        const QString png = m_files.write("large.png", encode(spelledOut(large), "png"));
        // libwebp's quickest lossless effort: its best takes seconds here.
        if (name == "large.webp")
            reference::run("convert", {png, "-define", "webp:lossless=true", "-define", "webp:method=0", m_files.path(name)});
        else if (name.endsWith(".webp"))
            reference::run("convert", {png, "-quality", "80", m_files.path(name)});
        const QString big = m_files.path(name);
        QElapsedTimer wholeRead;
        wholeRead.start();
        QCOMPARE(PictureInputModule::load(big, QRect(QPoint(0, 0), large)).error, QString());
        const qint64 wholeMs = wholeRead.elapsed();

        {
            ShownPicture shown(Shown);
            QCOMPARE(opened(shown, big).error, QString());
            const QString next = m_files.path("plain.png");
            QCOMPARE(opened(shown, next).error, QString());
            QCOMPARE(shown.whole(), Size);
            QTRY_VERIFY(shown.wholeAtHand());
            const picture::Loaded moved = shown.moveTo(QPoint(300, 200));
            QCOMPARE(moved.part, QRect(QPoint(300, 200), Shown));
            QCOMPARE(reference::difference(moved.picture, PictureInputModule::load(next, moved.part).picture, 0),
                     QString());
        }
        QElapsedTimer ending;
        {
            ShownPicture shown(Shown);
            QCOMPARE(opened(shown, big).error, QString());
            // A move before the whole is at hand decodes as far as it needs,
            // while the rest is decoded in the background.
            QCOMPARE(shown.moveTo(QPoint(0, 60)).error, QString());
            QVERIFY(!shown.wholeAtHand());
            ending.start();
            // leaving the scope ends the shown picture, as closing the window does
        }
        const qint64 endingMs = ending.elapsed();
        qInfo("whole read %lld ms, ended during it in %lld ms", wholeMs, endingMs);
        QVERIFY2(endingMs * 4 < wholeMs, qPrintable(QStringLiteral("%1 ms").arg(endingMs)));
    }
};

QTEST_GUILESS_MAIN(TestShownPicture)
#include "tst_shownpicture.moc"
