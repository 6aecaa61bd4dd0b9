// The shown picture without a window: each move shows exactly what the
// library reads directly at that place, whether the part is read from the
// file, copied from the whole picture kept after it opened, or converted from
// the whole decode its reader gave; and what comes while a worker reads stops
// that read.
#include "PictureFiles.h"
#include "PictureLibrary.h"
#include "ReaderChecks.h"
#include "Reference.h"
#include "ShownPicture.h"
#include "TestProfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTest>

#include <functional>

namespace {

const QSize Shown(181, 149);
const QSize Size(600, 420);


// What an open or a move ended in, once the workers had it.
struct Outcome
{
    QImage picture;  // null where nothing new was shown
    QString error;
};

Outcome settled(ShownPicture &shown, const std::function<void()> &ask)
{
    Outcome outcome;
    QMetaObject::Connection showing = QObject::connect(&shown, &ShownPicture::shown, [&](const QImage &picture) {
        outcome.picture = picture;
    });
    QMetaObject::Connection refusing = QObject::connect(&shown, &ShownPicture::refused, [&](const QString &error) {
        outcome.error = error;
    });
    ask();
    // A hung worker fails here, not later as a confusing mismatch.
    if (!QTest::qWaitFor([&] { return !shown.busy(); }, 20000))
        QTest::qFail("still busy after 20 s", __FILE__, __LINE__);
    QObject::disconnect(showing);
    QObject::disconnect(refusing);
    return outcome;
}

Outcome opened(ShownPicture &shown, const QString &path)
{
    return settled(shown, [&] { shown.open(path); });
}

Outcome moved(ShownPicture &shown, QPoint to)
{
    return settled(shown, [&] { shown.moveTo(to); });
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
        convert("lossy.webp", {"-quality", "80"});
        convert("plain.jpg", {"-quality", "92"});
        convert("progressive.jpg", {"-quality", "92", "-interlace", "JPEG"});
        // Its parts and the builder's bands are converted from the decode at
        // once, on both workers, by the same profile's tables.
        const QString p3 = m_files.write("display-p3.icc", testprofiles::displayP3());
        convert("progressive P3.jpg", {"-profile", p3, "-quality", "92", "-interlace", "JPEG"});
        const QRect all(QPoint(0, 0), Size);
        QVERIFY(PictureLibrary::load(m_files.path("progressive P3.jpg"), all).picture
                != PictureLibrary::load(m_files.path("progressive.jpg"), all).picture);
        convert("sideways.jpg", {"-rotate", "270", "-quality", "92"});
        convert("sideways progressive.jpg", {"-rotate", "270", "-quality", "92", "-interlace", "JPEG"});
        for (const char *sideways : {"sideways.jpg", "sideways progressive.jpg"})
            reference::run("exiv2", {"-M", "set Exif.Image.Orientation Short 6", m_files.path(sideways)});
        reference::run("heif-enc", {"-q", "90", m_files.path("plain.png"), "-o", m_files.path("whole.heic")});
        // As phones store photos: tiles, whose whole is decoded on both processors.
        reference::run("convert", {m_files.path("plain.png"), "-extent", "640x512", "-crop", "128x128", "+repage",
                                   m_files.path("tile-%02d.png")});
        QStringList tiles{"-q", "90", "-o", m_files.path("tiles.heic")};
        for (int i = 0; i < 20; ++i)
            tiles << m_files.path(QStringLiteral("tile-%1.png").arg(i, 2, 10, QLatin1Char('0')));
        reference::run("heif-enc", tiles);
        reference::run("python3", {HEIF_GRID_SCRIPT, m_files.path("tiles.heic"), m_files.path("grid.heic"), "--columns",
                                   "5", "--rows", "4", "--width", "600", "--height", "420"});
    }

    void moves_show_what_the_file_holds_there_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("kept");  // the whole picture is kept, else every move reads the file
        // Its reader decodes the whole picture for any part, and gives that decode back.
        QTest::addColumn<bool>("whole");
        const QSet<QString> decodedWhole{"interlaced.png", "progressive.jpg", "progressive P3.jpg",
                                         "sideways progressive.jpg", "whole.heic"};
        for (const char *file : {"plain.png", "interlaced.png", "plain.gif", "tiles.tif", "plain.bmp", "lossless.webp",
                                 "lossy.webp", "plain.jpg", "progressive.jpg", "progressive P3.jpg", "sideways.jpg",
                                 "sideways progressive.jpg", "whole.heic", "grid.heic"}) {
            const bool whole = decodedWhole.contains(QString::fromLatin1(file));
            QTest::addRow("%s, read at each move", file) << m_files.path(file) << false << whole;
            QTest::addRow("%s, kept whole", file) << m_files.path(file) << true << whole;
        }
    }

    void moves_show_what_the_file_holds_there()
    {
        QFETCH(QString, file);
        QFETCH(bool, kept);
        QFETCH(bool, whole);
        // The whole picture, read once, which every part shown must match.
        const QImage all = PictureLibrary::load(file, QRect(QPoint(0, 0), Size)).picture;
        QCOMPARE(PictureLibrary::load(file, QRect(QPoint(0, 0), Shown)).decoded != nullptr, whole);
        ShownPicture shown(Shown, kept ? picture::MemoryRule::KeptPixels : 0);
        const Outcome opening = opened(shown, file);
        QCOMPARE(opening.error, QString());
        QCOMPARE(reference::difference(opening.picture, all.copy(QRect(QPoint(0, 0), Shown)), 0), QString());
        // Such a picture is not decoded a second time: its reader's decode
        // is at hand at once, or it is read whole when a move first asks for it.
        if (whole)
            QCOMPARE(shown.movesFromMemory(), kept);
        QCOMPARE(shown.pictureSize(), Size);
        QVERIFY(shown.movable());
        // The first moves may come before the whole picture is at hand, the later ones after.
        for (int round = 0; round < 2; ++round) {
            if (round == 1 && kept)
                QTRY_VERIFY(shown.movesFromMemory());
            for (const auto &[asked, lands] : moves()) {
                const bool stays = shown.part() == QRect(lands, Shown);
                const Outcome move = moved(shown, asked);
                QCOMPARE(move.error, QString());
                QCOMPARE(shown.part(), QRect(lands, Shown));
                // A move to the part shown shows nothing new.
                QCOMPARE(move.picture.isNull(), stays);
                if (stays)
                    continue;
                // Read alone or kept whole, a part is the same part of the whole picture.
                const QImage direct = PictureLibrary::load(file, QRect(lands, Shown)).picture;
                QCOMPARE(reference::difference(move.picture, direct, 0), QString());
                QCOMPARE(reference::difference(move.picture, all.copy(QRect(lands, Shown)), 0), QString());
            }
        }
        // Kept, every picture ends as its whole upright picture, in place of
        // any decode its reader gave.
        if (kept) {
            QTRY_VERIFY(shown.wholeKept());
            QCOMPARE(shown.keptBytes(), qint64(Size.width()) * Size.height() * 4);
        }
    }

    void zooms_average_what_the_file_holds_data() { moves_show_what_the_file_holds_there_data(); }

    // Zoomed out, from the file, the kept whole or the reader's whole
    // decode, each pixel is within a level (two at fit) of ImageMagick's
    // -scale of the whole picture as the reader decodes it; a move at that
    // scale too. 600 x 420 fits the box at 181 / 600: 181 x 127.
    void zooms_average_what_the_file_holds()
    {
        QFETCH(QString, file);
        QFETCH(bool, kept);
        const QString decoded = m_files.write("decoded.png",
                                              encode(PictureLibrary::load(file, QRect(QPoint(0, 0), Size)).picture, "png"));
        const auto scaled = [&](QSize size, QPoint at) {
            return reference::magick(decoded, QRect(at, Shown.boundedTo(size)),
                                     {"-scale", QStringLiteral("%1x%2!").arg(size.width()).arg(size.height())});
        };
        ShownPicture shown(Shown, kept ? picture::MemoryRule::KeptPixels : 0);
        QCOMPARE(opened(shown, file).error, QString());
        Outcome step = settled(shown, [&] { shown.zoomToFit(); });
        QCOMPARE(step.error, QString());
        QCOMPARE(shown.zoomedWhole(), QSize(181, 127));
        QCOMPARE(reference::difference(step.picture, scaled({181, 127}, {0, 0}), 2), QString());
        step = settled(shown, [&] { shown.zoomIn(QPoint(0, 0)); });
        QCOMPARE(shown.zoomedWhole(), QSize(300, 210));
        QCOMPARE(reference::difference(step.picture, scaled({300, 210}, {0, 0}), 1), QString());
        step = moved(shown, QPoint(300, 210));
        QCOMPARE(shown.part(), QRect(QPoint(119, 61), Shown));
        QCOMPARE(reference::difference(step.picture, scaled({300, 210}, {119, 61}), 1), QString());
    }

    // Parts no move asks for: narrower (which libjpeg cannot crop again), as
    // wide as the picture, and a single pixel.
    void a_whole_decode_gives_any_part_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *file : {"interlaced.png", "progressive.jpg", "sideways progressive.jpg", "whole.heic"})
            QTest::addRow("%s", file) << m_files.path(file);
    }

    // From the decode alone: the file is gone once it has opened.
    void a_whole_decode_gives_any_part()
    {
        QFETCH(QString, file);
        const QString gone = m_files.path("gone");
        QFile::remove(gone);
        QVERIFY(QFile::copy(file, gone));
        const picture::Loaded opening = PictureLibrary::load(gone, QRect(QPoint(0, 0), Shown));
        QVERIFY(opening.decoded);
        QVERIFY(QFile::remove(gone));
        const QRect parts[] = {{QPoint(200, 100), Shown}, {7, 9, 50, 60}, {0, 300, Size.width(), 20}, {599, 419, 1, 1},
                               {QPoint(3, 5), Shown}};
        for (const QRect &part : parts) {
            const picture::Loaded given = opening.decoded->part(part, nullptr);
            QCOMPARE(given.error, QString());
            QCOMPARE(given.part, part);
            QVERIFY(!given.decoded);
            const QImage direct = PictureLibrary::load(file, part).picture;
            QCOMPARE(reference::difference(given.picture, direct, 0), QString());
        }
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
        QTRY_VERIFY(shown.movesFromMemory());
        if (rewrittenAs.isEmpty())
            QVERIFY(QFile::remove(path));
        else
            write(rewrittenAs, 7);

        const Outcome move = moved(shown, QPoint(100, 100));
        if (!error.isEmpty()) {
            QVERIFY2(move.error.contains(error), qPrintable(move.error));
            QVERIFY(move.picture.isNull());
            QCOMPARE(shown.part(), QRect(QPoint(0, 0), Shown));
            return;
        }
        QCOMPARE(move.error, QString());
        // Never the pixels kept from before: those of the file as it is now
        // (of a JPEG, what it decodes to, checked against djpeg in its own tests).
        const QRect part(QPoint(100, 100), Shown);
        const QImage now = name.endsWith(".png")
            ? spelledOut(Size, 7).copy(part).convertToFormat(QImage::Format_ARGB32)
            : PictureLibrary::load(path, part).picture;
        QCOMPARE(reference::difference(move.picture, now, 0), QString());
    }

    // A large picture takes long enough to read whole that what follows
    // comes while it is being read: the read is stopped, and what it held is
    // given back before the next picture is read, so the two are never held
    // at once.
    void another_picture_while_the_whole_is_read()
    {
        const QSize large(4800, 4800);  // 23 megapixels, within what is kept
        const QString first = m_files.write("large.png", encode(spelledOut(large), "png"));
        const QString second = m_files.write("large other.png", encode(spelledOut(large, 5), "png"));
        const qint64 keptKiB = qint64(large.width()) * large.height() * 4 / 1024;
        QCOMPARE(PictureLibrary::load(first, QRect(QPoint(0, 0), large)).error, QString());

        // What one such picture costs, opened and kept whole.
        const long oneKiB = readerchecks::peakGrowthKiB([&] {
            ShownPicture alone(Shown);
            QCOMPARE(opened(alone, second).error, QString());
            QTRY_VERIFY_WITH_TIMEOUT(alone.movesFromMemory(), 20000);
        });
        const QImage secondWhole = spelledOut(large, 5).convertToFormat(QImage::Format_ARGB32);
        ShownPicture shown(Shown);
        qint64 readBytes = -1;
        const long peakKiB = readerchecks::peakGrowthKiB([&] {
            const qint64 before = readerchecks::bytesRead();
            QCOMPARE(opened(shown, first).error, QString());
            QVERIFY(!shown.movesFromMemory());
            const Outcome next = opened(shown, second);
            readBytes = readerchecks::bytesRead() - before;
            QCOMPARE(next.error, QString());
            QCOMPARE(next.picture, secondWhole.copy(QRect(QPoint(0, 0), Shown)));
            QTRY_VERIFY_WITH_TIMEOUT(shown.movesFromMemory(), 20000);
        });
        const Outcome move = moved(shown, QPoint(300, 200));
        QCOMPARE(move.picture, secondWhole.copy(QRect(QPoint(300, 200), Shown)));
        const qint64 firstBytes = QFileInfo(first).size();
        qInfo("until the next picture's corner showed, %lld bytes read of the first's %lld; peak growth %ld MiB, "
              "of one picture alone %ld MiB, one kept picture %lld MiB",
              readBytes, firstBytes, peakKiB / 1024, oneKiB / 1024, keptKiB / 1024);
        // Both corners and the part of the first read before it was stopped:
        // never the whole of the first.
        QVERIFY2(readBytes >= 0 && readBytes < firstBytes, qPrintable(QString::number(readBytes)));
        QVERIFY2(peakKiB >= 0 && peakKiB < oneKiB + keptKiB / 2, qPrintable(QStringLiteral("%1 KiB").arg(peakKiB)));
    }

    // Closing the window ends the shown picture during any read of the whole,
    // or a move's read of its part, at the read's next step.
    void the_end_while_the_whole_is_read_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("movedFirst");
        for (const char *format : {"png", "bmp", "tif", "jpg", "gif"}) {
            QTest::addRow("%s, during the whole read", format) << QString::fromLatin1(format) << false;
            QTest::addRow("%s, during a move", format) << QString::fromLatin1(format) << true;
        }
    }

    void the_end_while_the_whole_is_read()
    {
        QFETCH(QString, format);
        QFETCH(bool, movedFirst);
        const QSize large(4800, 4800);
        const QString png = m_files.path("large.png");
        if (!QFile::exists(png))
            m_files.write("large.png", encode(spelledOut(large), "png"));
        const QString path = m_files.path("large." + format);
        if (!QFile::exists(path))
            reference::run("convert", {png, path});
        QCOMPARE(PictureLibrary::load(path, QRect(QPoint(0, 0), large)).error, QString());

        const qint64 before = readerchecks::bytesRead();
        {
            ShownPicture shown(Shown);
            QCOMPARE(opened(shown, path).error, QString());
            if (movedFirst)
                shown.moveTo(QPoint(large.width(), large.height()));
            QVERIFY(!shown.movesFromMemory());
            // leaving the scope ends the shown picture, as closing the window does
        }
        // The corner, and what the stopped reads had read: never the whole
        // file, as a read left to run to its end would.
        const qint64 readBytes = readerchecks::bytesRead() - before;
        const qint64 fileBytes = QFileInfo(path).size();
        qInfo("%lld bytes read of the file's %lld", readBytes, fileBytes);
        QVERIFY2(readBytes >= 0 && readBytes < fileBytes, qPrintable(QString::number(readBytes)));
    }
};

QTEST_GUILESS_MAIN(TestShownPicture)
#include "tst_shownpicture.moc"
