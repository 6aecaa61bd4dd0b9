// Any part of a picture larger than the box, in every format but HEIF (whose
// parts tst_heifreader checks with its own fixtures): the pixels of a picture
// that spells out its own position tell exactly which part was read.
#include "PictureFiles.h"
#include "PictureInput.h"
#include "Reference.h"

#include <QFileInfo>
#include <QHash>
#include <QTest>
#include <QTransform>

namespace {

const QSize Shown(181, 149);
const QSize Size(600, 420);  // three columns of 256 across, two rows down
const QSize Small(120, 100);


// A palette of `side` x `side` colours spells the position within squares of
// that side; the offsets below are no multiples of it, so a part read from
// the wrong place differs.
QImage spelledInColours(QSize size, int side)
{
    QImage image(size, QImage::Format_RGB32);  // no alpha, which would take a colour of its own
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(255 * (x % side) / (side - 1), 255 * (y % side) / (side - 1), 128));
    return image;
}

// The upright picture stored sideways, as a phone held upright stores it:
// orientation 6 turns it a quarter clockwise to stand.
QImage sideways(const QImage &upright)
{
    return upright.transformed(QTransform().rotate(270));
}

} // namespace

class TestShownPart : public QObject
{
    Q_OBJECT

    TempFiles m_files;
    QHash<QString, QImage> m_exact;  // the upright picture of each file every format stores exactly

    QString converted(const QString &from, const QString &to, const QStringList &options = {})
    {
        reference::run("convert", QStringList{m_files.path(from)} + options + QStringList{m_files.path(to)});
        return m_files.path(to);
    }

private slots:
    void initTestCase()
    {
        const QImage upright = spelledOut(Size);
        const QImage inColours = spelledInColours(Size, 16);
        const QImage inFewColours = spelledInColours(Size, 4);
        m_files.write("plain.png", encode(upright, "png"));
        m_files.write("sideways.png", encode(sideways(upright), "png"));
        m_files.write("small.png", encode(spelledOut(Small), "png"));
        m_files.write("few.png", encode(inFewColours, "png"));
        m_files.write("plain.bmp", encode(upright, "bmp"));
        reference::run("convert", {m_files.path("few.png"), "-type", "Palette", "BMP3:" + m_files.path("four-bit.bmp")});
        m_files.write("plain.gif", gif(inColours));
        m_files.write("strips.tif", encode(upright, "tiff"));
        converted("plain.png", "tiles.tif", {"-define", "tiff:tile-geometry=64x64"});
        converted("sideways.png", "sideways.tif", {"-orient", "RightTop", "-define", "tiff:tile-geometry=64x48"});
        m_files.write("lossless.webp", encode(upright, "webp", 100));
        for (const char *file : {"plain.png", "plain.bmp", "strips.tif", "tiles.tif", "sideways.tif", "lossless.webp"})
            m_exact.insert(file, upright);
        m_exact.insert("small.png", spelledOut(Small));
        m_exact.insert("plain.gif", inColours);
        m_exact.insert("four-bit.bmp", inFewColours);
        converted("plain.png", "plain.jpg", {"-quality", "92"});
        converted("plain.png", "progressive.jpg", {"-quality", "92", "-interlace", "JPEG"});
        converted("small.png", "small.jpg", {"-quality", "92"});
        converted("sideways.png", "sideways.jpg", {"-quality", "92"});
        reference::run("exiv2", {"-M", "set Exif.Image.Orientation Short 6", m_files.path("sideways.jpg")});
    }

    void shows_the_part_asked_for_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QPoint>("offset");  // where the box's top-left is asked for
        QTest::addColumn<QRect>("part");     // where it lies, in the upright picture
        QTest::addColumn<int>("tolerance");  // -1: exact, else against ImageMagick's decode

        struct Offset
        {
            const char *name;
            QPoint asked;
            QPoint lands;
        };
        // 600 - 181 = 419, 420 - 149 = 271: the farthest the box reaches.
        const Offset top{"top-left", {0, 0}, {0, 0}};
        const Offset inside{"inside", {250, 170}, {250, 170}};
        const Offset past{"past the bottom-right", {1000, 300}, {419, 271}};
        const Offset before{"before the top-left", {-30, -5}, {0, 0}};
        const auto rows = [&](const char *file, int tolerance, std::initializer_list<Offset> offsets) {
            for (const Offset &offset : offsets)
                QTest::addRow("%s, %s", file, offset.name)
                    << m_files.path(file) << offset.asked << QRect(offset.lands, Shown) << tolerance;
        };
        rows("plain.png", -1, {top, inside, past, before});
        rows("plain.bmp", -1, {top, inside, past, before});
        rows("four-bit.bmp", -1, {inside, past});
        rows("plain.gif", -1, {top, inside, past, before});
        rows("strips.tif", -1, {inside, past});
        rows("tiles.tif", -1, {top, inside, past, before});
        rows("sideways.tif", -1, {top, inside, past, before});
        rows("lossless.webp", -1, {top, inside, past, before});
        // libjpeg decodes a part of a baseline picture by itself, as ImageMagick's
        // whole decode has it, and a progressive one whole.
        rows("plain.jpg", 0, {top, inside, past, before});
        rows("progressive.jpg", 0, {inside, past});
        rows("sideways.jpg", 0, {top, inside, past, before});
        // A picture no larger than the box does not move.
        QTest::newRow("small.png, asked inside") << m_files.path("small.png") << QPoint(40, 30)
                                                  << QRect(QPoint(0, 0), Small) << -1;
        QTest::newRow("small.jpg, asked inside") << m_files.path("small.jpg") << QPoint(40, 30)
                                                  << QRect(QPoint(0, 0), Small) << 0;
    }

    void shows_the_part_asked_for()
    {
        QFETCH(QString, file);
        QFETCH(QPoint, offset);
        QFETCH(QRect, part);
        QFETCH(int, tolerance);

        const picture::Loaded loaded = picture::load(file, QRect(offset, Shown));
        QCOMPARE(loaded.error, QString());
        QCOMPARE(loaded.part, part);
        QCOMPARE(loaded.whole, file.contains("small") ? Small : Size);
        const QString name = QFileInfo(file).fileName();
        const QImage expected = tolerance >= 0 ? reference::magick(file, part, {"-auto-orient"})
                                               : m_exact.value(name).copy(part).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(reference::difference(loaded.picture, expected, qMax(tolerance, 0)), QString());
    }
};

QTEST_GUILESS_MAIN(TestShownPart)
#include "tst_shownpart.moc"
