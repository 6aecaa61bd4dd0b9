#include "PictureBox.h"
#include "PictureInput.h"
#include "PictureFiles.h"
#include "ReaderChecks.h"
#include "StoredDecode.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>


namespace {

// The drawing area of the window's source box.
const QSize Shown(181, 149);

// WebP is lossless only at quality 100; JPEG is compared with its own full decode.
QByteArray encodeBest(const QImage &image, const QByteArray &format)
{
    if (format == "gif")
        return gif(image);
    return encode(image, format.constData(), format == "webp" ? 100 : format == "jpeg" ? 90 : -1);
}

// What Qt decodes of the whole file, cut to the box: what the box must show.
QImage fullDecodeCorner(const QByteArray &bytes)
{
    QImage full = QImage::fromData(bytes);
    return full.copy(QRect(QPoint(0, 0), full.size().boundedTo(Shown))).convertToFormat(QImage::Format_ARGB32);
}

bool refusedFor(const picture::Loaded &result, const QString &path, const QStringList &reasons)
{
    if (!result.picture.isNull() || !result.error.contains(QDir::toNativeSeparators(path)))
        return false;
    for (const QString &reason : reasons)
        if (result.error.contains(reason, Qt::CaseInsensitive))
            return true;
    return false;
}

const QByteArrayList Formats = {"jpeg", "png", "bmp", "gif", "tiff", "webp", "ppm"};

// The ways a task reads a part of a file.
enum class Way { FromFile, ZoomedOut, DecodeFallingBackToFile };

} // namespace

class TestPictureInput : public QObject
{
    Q_OBJECT

    TempFiles m_files;

    QString write(const QString &name, const QByteArray &bytes) { return m_files.write(name, bytes); }

private slots:
    void initTestCase()
    {
        for (const QByteArray &format : Formats)
            QVERIFY2(QImageReader::supportedImageFormats().contains(format),
                     format + " is not installed: see scripts/setup.sh");
        // Qt is the reference decode here; its default limit of 128 MB
        // refuses the 8000 x 6000 photographs compared below.
        QImageReader::setAllocationLimit(1024);
    }

    void loads_each_format_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("name");
        for (const QByteArray &format : Formats) {
            QTest::addRow("%s larger than the box", format.constData())
                << format << QSize(240, 200) << QString("big." + format);
            QTest::addRow("%s smaller than the box", format.constData())
                << format << QSize(60, 40) << QString("small." + format);
        }
        QTest::newRow("PNG named .jpg") << QByteArray("png") << QSize(240, 200) << "misnamed.jpg";
        QTest::newRow("JPEG with no extension") << QByteArray("jpeg") << QSize(240, 200) << "photo";
        QTest::newRow("one pixel") << QByteArray("png") << QSize(1, 1) << "dot.png";
    }

    void loads_each_format()
    {
        QFETCH(QByteArray, format);
        QFETCH(QSize, size);
        QFETCH(QString, name);
        const QImage original = pattern(size);
        const QByteArray bytes = encodeBest(original, format);
        const QString path = write(name, bytes);

        const picture::Loaded result = picture::load(path, Shown);

        QCOMPARE(result.error, QString());
        QCOMPARE(result.picture.size(), size.boundedTo(Shown));
        const QImage shown = result.picture.convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(shown, fullDecodeCorner(bytes));
        if (format != "jpeg")
            QCOMPARE(shown, original.copy(QRect(QPoint(0, 0), size.boundedTo(Shown))).convertToFormat(QImage::Format_ARGB32));
    }

    // The box shows the picture at the top-left and its white background
    // beyond it, and the separation reads the white as 255.
    // Every read a task makes ends once the task's flag is set, refused as
    // stopped: a read nobody waits for any more never runs on.
    void a_stopped_read_is_refused_data()
    {
        QTest::addColumn<Way>("way");
        QTest::addColumn<bool>("stopped");
        const std::pair<const char *, Way> ways[] = {{"a part from the file", Way::FromFile},
                                                      {"zoomed out", Way::ZoomedOut},
                                                      {"a decode falling back to the file", Way::DecodeFallingBackToFile}};
        for (const auto &[name, way] : ways) {
            QTest::addRow("%s, going on", name) << way << false;
            QTest::addRow("%s, stopped", name) << way << true;
        }
    }

    void a_stopped_read_is_refused()
    {
        QFETCH(Way, way);
        QFETCH(bool, stopped);
        const QImage original = pattern(QSize(600, 420));
        const QString path = write("stoppable.png", encode(original, "png"));
        const std::atomic<bool> stop = stopped;
        const picture::ZoomedOut zoom{original.size(), QSize(150, 105)};
        const QRect part(QPoint(200, 100), Shown);
        picture::Loaded loaded;
        QImage expected;
        switch (way) {
        case Way::FromFile:
            loaded = picture::load(path, part, &stop);
            expected = original.copy(part).convertToFormat(QImage::Format_ARGB32);
            break;
        case Way::ZoomedOut: {
            const picture::ZoomedPart zoomed =
                picture::loadZoomedOut(path, QRect(QPoint(0, 0), zoom.size), &stop, zoom);
            loaded.picture = zoomed.picture;
            loaded.error = zoomed.error;
            expected = picture::loadZoomedOut(path, QRect(QPoint(0, 0), zoom.size), nullptr, zoom).picture;
            QCOMPARE(expected.size(), zoom.size);
            break;
        }
        case Way::DecodeFallingBackToFile: {
            readerchecks::Read corner = readerchecks::read(picture::readPng, path, Shown);
            QCOMPARE(corner.error, QString());
            // A decode that holds nothing gives every part from the file.
            picture::StoredDecode decode;
            decode.describe(path, corner.stored);
            loaded = decode.part(part, &stop);
            expected = original.copy(part).convertToFormat(QImage::Format_ARGB32);
            break;
        }
        }
        if (stopped) {
            QVERIFY2(refusedFor(loaded, path, {"reading it was stopped"}), qPrintable(loaded.error));
        } else {
            QCOMPARE(loaded.error, QString());
            QCOMPARE(loaded.picture, expected);
        }
    }

    void smaller_picture_has_white_margins()
    {
        const QImage original = pattern(QSize(60, 40));
        const QString path = write("margins.png", encode(original, "png"));
        const picture::Loaded result = picture::load(path, Shown);
        QCOMPARE(result.error, QString());

        QWidget window;
        PictureBox box(&window);
        box.setGeometry(0, 0, 185, 153);
        box.setBackColor(Qt::white);
        box.setPicture(result.picture);
        const auto shownAt = [&box](int x, int y) {
            const colour::ColourValue c = box.Point(float(x), float(y));
            return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
        };
        QCOMPARE(shownAt(0, 0), original.pixel(0, 0));
        QCOMPARE(shownAt(59, 39), original.pixel(59, 39));
        QCOMPARE(shownAt(60, 0), qRgb(255, 255, 255));
        QCOMPARE(shownAt(0, 40), qRgb(255, 255, 255));
        QCOMPARE(shownAt(180, 148), qRgb(255, 255, 255));
    }

    void transparency_is_kept_and_shown_over_white_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("partial");  // the format keeps partial transparency
        QTest::newRow("PNG") << QByteArray("png") << true;
        QTest::newRow("WebP") << QByteArray("webp") << true;
        QTest::newRow("TIFF") << QByteArray("tiff") << true;
        QTest::newRow("GIF transparent colour") << QByteArray("gif") << false;
    }

    void transparency_is_kept_and_shown_over_white()
    {
        QFETCH(QByteArray, format);
        QFETCH(bool, partial);
        // Left third clear, middle half-covered red, right third opaque blue.
        QImage original(QSize(90, 30), QImage::Format_ARGB32);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 90; ++x)
                original.setPixel(x, y, x < 30 ? qRgba(0, 0, 0, 0)
                                        : x < 60 ? (partial ? qRgba(255, 0, 0, 128) : qRgba(0, 0, 0, 0))
                                                 : qRgba(0, 0, 255, 255));
        const QString path = write("clear." + format, encodeBest(original, format));

        const picture::Loaded result = picture::load(path, Shown);
        QCOMPARE(result.error, QString());
        QVERIFY(result.picture.hasAlphaChannel());
        QCOMPARE(qAlpha(result.picture.pixel(5, 5)), 0);
        QCOMPARE(qAlpha(result.picture.pixel(45, 5)), partial ? 128 : 0);

        QWidget window;
        PictureBox box(&window);
        box.setGeometry(0, 0, 185, 153);
        box.setBackColor(Qt::white);
        box.setPicture(result.picture);
        QCOMPARE(box.Point(5, 5), colour::colourValue(255, 255, 255));
        QCOMPARE(box.Point(75, 5), colour::colourValue(0, 0, 255));
        const colour::ColourValue half = box.Point(45, 5);
        QCOMPARE(int(half & 0xFF), 255);
        const int expected = partial ? 127 : 255;  // 255 * (1 - 128/255)
        QVERIFY2(qAbs(int((half >> 8) & 0xFF) - expected) <= 1, qPrintable(QString::number(half, 16)));
        QVERIFY2(qAbs(int((half >> 16) & 0xFF) - expected) <= 1, qPrintable(QString::number(half, 16)));
    }

    void refuses_bad_files_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("reasons");

        QByteArray noise(4096, '\0');
        QRandomGenerator random(20240607);
        for (char &c : noise)
            c = char(random.bounded(256));

        QTest::newRow("zero bytes") << write("empty.png", {}) << QStringList{"empty"};
        QTest::newRow("random bytes") << write("noise.jpg", noise) << QStringList{"not a picture"};
        QTest::newRow("text named .png")
            << write("notes.png", "These are notes, not a picture.\n") << QStringList{"not a picture"};
        QTest::newRow("HTML named .gif")
            << write("page.gif", "<!DOCTYPE html><html><body>Not found</body></html>\n")
            << QStringList{"not a picture"};
        QTest::newRow("XPM, a format Qt reads that the program does not")
            << write("picture.xpm", encode(pattern(QSize(8, 8)), "xpm"))
            << QStringList{"an XPM picture; this program reads JPEG, PNG, BMP, GIF, TIFF, WebP, HEIF, AVIF, PPM, PGM, PBM, TGA and ICO"};
        QTest::newRow("ICO whose one picture is empty")
            << write("icon.ico", QByteArray("\0\0\1\0\1\0\x10\x10", 8) + QByteArray(40, '\0'))
            << QStringList{"the ICO picture in it is damaged"};
        QTest::newRow("cursor") << write("arrow.cur", QByteArray("\0\0\2\0\1\0\x10\x10", 8) + QByteArray(40, '\0'))
                                << QStringList{"it is a cursor"};
        QTest::newRow("JPEG 2000")
            << write("photo.jp2", QByteArray("\0\0\0\x0CjP  \r\n\x87\n\0\0\0\x14" "ftypjp2 ", 24))
            << QStringList{"it is a JPEG 2000 picture; this program reads"};
        QTest::newRow("Photoshop") << write("layers.psd", QByteArray("8BPS\0\1\0\0\0\0\0\0\0\3", 14))
                                   << QStringList{"it is a Photoshop picture; this program reads"};
        // The compact layout, which libheif 1.15 does not know: its ftyp box
        // names its kind where others give a version, then a 'mini' box
        // holds the whole picture.
        const QByteArray mini = QByteArray("\0\0\0\x18mini", 8) + QByteArray(16, '\x55');
        QTest::newRow("compact HEIF") << write("compact.heif", QByteArray("\0\0\0\x10" "ftypmif3heic", 16) + mini)
                                      << QStringList{"it is a HEIF picture of a kind this program cannot read "
                                                     "(a compact file, with a 'mini' box)."};
        QTest::newRow("compact AVIF") << write("compact.avif", QByteArray("\0\0\0\x10" "ftypmif3avif", 16) + mini)
                                      << QStringList{"it is an AVIF picture of a kind this program cannot read "
                                                     "(a compact file, with a 'mini' box)."};

        QDir().mkdir(m_files.path("folder.jpg"));
        QTest::newRow("directory") << m_files.path("folder.jpg") << QStringList{"folder"};
        const QString vanished = write("vanished.png", encode(pattern(QSize(8, 8)), "png"));
        QFile::remove(vanished);
        QTest::newRow("vanished path") << vanished << QStringList{"does not exist"};
        const QString fifo = m_files.path("pipe.png");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QTest::newRow("named pipe, which would wait forever") << fifo << QStringList{"not an ordinary file"};
        QTest::newRow("device that never ends") << "/dev/zero" << QStringList{"not an ordinary file"};
        const QString locked = write("locked.png", encode(pattern(QSize(8, 8)), "png"));
        QFile::setPermissions(locked, QFileDevice::WriteOwner);
        QTest::newRow("no read permission") << locked << QStringList{"permission"};

        const QStringList tooLarge{"megapixels"};
        QTest::newRow("JPEG claiming 65000 x 65000") << write("bomb.jpg", jpegClaiming(65000, 65000)) << tooLarge;
        QTest::newRow("JPEG one pixel row over the limit")
            << write("over.jpg", jpegClaiming(10000, 10001)) << tooLarge;
        QTest::newRow("PNG claiming 100000 x 100000") << write("bomb.png", pngClaiming(100000, 100000)) << tooLarge;
        QTest::newRow("PNG claiming 1 x 2000000000") << write("thin.png", pngClaiming(1, 2000000000)) << tooLarge;
        QTest::newRow("PNG claiming 4177264895 x 4279763010, past a 64-bit count")
            << write("vast.png", pngClaiming(4177264895u, 4279763010u)) << tooLarge;
        QTest::newRow("GIF claiming 65535 x 65535") << write("bomb.gif", gifClaiming(65535, 65535)) << tooLarge;
        // A BMP is read only as far as the box shows, at any size: the rows
        // missing from where the box looks give these away.
        QTest::newRow("BMP claiming 100000 x 100000")
            << write("bomb.bmp", bmpClaiming(100000, 100000)) << QStringList{"incomplete"};
        QTest::newRow("BMP claiming 20000 x 20000 stored top-down")
            << write("topdown.bmp", bmpClaiming(20000, -20000)) << QStringList{"incomplete"};
        // Within the limit, the missing data is what gives the bomb away.
        QTest::newRow("PNG claiming 9000 x 9000 with 16 x 16 of data")
            << write("within.png", pngClaiming(9000, 9000)) << QStringList{"incomplete", "damaged"};
        QTest::newRow("BMP claiming 9000 x 9000 with 16 x 16 of data")
            << write("within.bmp", bmpClaiming(9000, 9000)) << QStringList{"incomplete"};
    }

    void refuses_bad_files()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, reasons);
        if (QByteArray(QTest::currentDataTag()) == "no read permission" && ::geteuid() == 0)
            QSKIP("running as root, which may read any file: the no-permission case cannot happen");

        const picture::Loaded result = picture::load(path, Shown);

        QVERIFY2(refusedFor(result, path, reasons), qPrintable(result.error));
    }

    // Every cut: either refused as incomplete or damaged, or - where the part
    // the box shows was already complete - exactly the whole file's pixels.
    // Never a pixel the file does not hold, and the same on every load.
    void truncated_files_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QImage>("complete");
        QTest::addColumn<bool>("whole");

        const QImage original = pattern(QSize(160, 120));
        QList<QPair<QByteArray, QByteArray>> files;
        for (const QByteArray &format : Formats)
            files.append({format, encodeBest(original, format)});
        files.append({"jpeg at quality 5", encode(original, "jpeg", 5)});
        files.append({"RLE8 bmp", rle8Bmp(QSize(160, 120))});
        files.append({"large jpeg cut below the box", encode(pattern(QSize(600, 900)), "jpeg", 50)});

        int n = 0;
        for (const auto &[name, bytes] : files) {
            const QImage complete = fullDecodeCorner(bytes);
            QVERIFY2(!complete.isNull(), name);
            const QList<QPair<const char *, qsizetype>> cuts = {
                {"nothing missing", bytes.size()},
                {"header only", qMin<qsizetype>(40, bytes.size() / 4)},
                {"a third", bytes.size() / 3},
                {"two thirds", bytes.size() * 2 / 3},
                {"last 8 bytes missing", bytes.size() - 8},
                {"last byte missing", bytes.size() - 1},
            };
            for (const auto &[where, length] : cuts)
                QTest::addRow("%s, %s", name.constData(), where)
                    << write(QString("cut%1.img").arg(n++), bytes.left(length)) << complete
                    << (length == bytes.size());
        }
    }

    void truncated_files()
    {
        QFETCH(QString, path);
        QFETCH(QImage, complete);
        QFETCH(bool, whole);

        const auto reads = readerchecks::readAfterEachFill([&] { return picture::load(path, Shown); }, {0x00, 0xA5, 0x5A});
        const picture::Loaded &result = reads.first;
        if (whole)
            QCOMPARE(result.error, QString());
        if (result.error.isEmpty())
            QCOMPARE(result.picture.convertToFormat(QImage::Format_ARGB32), complete);
        else
            QVERIFY2(refusedFor(result, path, {"incomplete", "damaged"}), qPrintable(result.error));
        QVERIFY2(reads.difference.isEmpty(), qPrintable(reads.difference));
    }

    // A photograph far larger than the box: the corner is exactly that of a
    // full decode. How much less a JPEG costs than a full decode is a figure
    // of bench/run.sh, not something a test on a shared machine can time.
    void large_photograph_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("JPEG 8000 x 6000") << QByteArray("jpeg");
        QTest::newRow("PNG 8000 x 6000") << QByteArray("png");
    }

    void large_photograph()
    {
        QFETCH(QByteArray, format);
        const QSize size(8000, 6000);
        // A smooth picture keeps the file small and quick to write.
        QImage photo(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
            for (int x = 0; x < size.width(); ++x)
                line[x] = qRgb(x * 255 / size.width(), y * 255 / size.height(), (x / 97 + y / 89) % 2 * 200);
        }
        const QByteArray bytes = encode(photo, format.constData(), format == "jpeg" ? 20 : 0);
        photo = QImage();
        const QString path = write("photo." + format, bytes);

        const picture::Loaded result = picture::load(path, Shown);
        QCOMPARE(result.error, QString());
        QCOMPARE(result.picture.size(), Shown);
        QCOMPARE(result.picture.convertToFormat(QImage::Format_ARGB32), fullDecodeCorner(bytes));
    }
};

QTEST_MAIN(TestPictureInput)
#include "tst_pictureloader.moc"
