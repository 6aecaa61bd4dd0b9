// GIF files: the first image on its screen, as ImageMagick shows it, and the
// screen around a smaller image as Qt showed it before.
#include "PictureFiles.h"
#include "PictureInput.h"
#include "ReaderChecks.h"
#include "Reference.h"

#include <QFile>
#include <QTest>

namespace {

const QSize Shown(181, 149);

// An 8 x 8 screen whose background is red, holding a 2 x 2 blue image at 2, 2.
// Colours: 0 blue, 1 red, 2 green, 3 white; `transparent` marks one transparent.
QByteArray smallImageOnScreen(int transparent)
{
    QByteArray gif("GIF89a");
    const auto le16 = [&gif](int v) { gif.append(char(v & 0xFF)).append(char(v >> 8)); };
    le16(8);
    le16(8);
    gif.append(char(0x81)).append(char(1)).append(char(0));  // 4-colour table, background 1
    gif.append(QByteArray("\x00\x00\xFF" "\xFF\x00\x00" "\x00\xFF\x00" "\xFF\xFF\xFF", 12));
    if (transparent >= 0)
        gif.append(QByteArray("\x21\xF9\x04\x01\x00\x00", 6)).append(char(transparent)).append('\0');
    gif.append(char(0x2C));
    for (int v : {2, 2, 2, 2})
        le16(v);
    gif.append('\0');
    // 3-bit codes: clear (4), four pixels of colour 0, end (5).
    gif.append(char(2)).append(char(3)).append(QByteArray("\x04\x00\x0A", 3)).append('\0').append(char(0x3B));
    return gif;
}

QImage smallImageSeen(QRgb around)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(around);
    for (int y = 2; y < 4; ++y)
        for (int x = 2; x < 4; ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    return image;
}

} // namespace

class TestGifReader : public QObject
{
    Q_OBJECT

    TempFiles m_files;

    QString made(const QString &name, const QStringList &convertArguments)
    {
        const QString path = m_files.path(name);
        reference::run("convert", convertArguments + QStringList{path});
        return path;
    }

private slots:
    void shows_what_imagemagick_shows_data()
    {
        QTest::addColumn<QString>("path");

        const QString base = m_files.write("base.png", encode(pattern(QSize(300, 200)), "png"));
        QImage clear = pattern(QSize(300, 200)).convertToFormat(QImage::Format_ARGB32);
        for (int y = 20; y < 120; ++y)
            for (int x = 30; x < 150; ++x)
                clear.setPixel(x, y, qRgba(0, 0, 0, 0));
        const QString holed = m_files.write("holed.png", encode(clear, "png"));
        const QString other = m_files.write("other.png", encode(pattern(QSize(300, 200)).mirrored(), "png"));

        QTest::newRow("plain") << made("plain.gif", {base});
        QTest::newRow("interlaced") << made("interlaced.gif", {base, "-interlace", "GIF"});
        QTest::newRow("transparent colour") << made("transparent.gif", {holed});
        QTest::newRow("interlaced with a transparent colour")
            << made("interlaced-transparent.gif", {holed, "-interlace", "GIF"});
        QTest::newRow("animated: the first frame") << made("animated.gif", {"-delay", "20", base, other});
        QTest::newRow("smaller than the box") << made("small.gif", {base, "-crop", "90x60+0+0", "+repage"});
    }

    void shows_what_imagemagick_shows()
    {
        QFETCH(QString, path);
        const QImage want = reference::magick(path, QRect(QPoint(0, 0), Shown));

        const auto reads = readerchecks::readAfterEachFill([&] { return picture::load(path, Shown); }, {0xA5, 0x5A});
        QCOMPARE(reads.first.error, QString());
        const QString difference = reference::difference(reads.first.picture, want, 0);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QVERIFY2(reads.difference.isEmpty(), qPrintable(reads.difference));
    }

    // ImageMagick leaves the screen around the first image transparent; Qt
    // showed the screen's background colour there unless the image has a
    // transparent colour, and the program keeps showing what it showed.
    void screen_around_a_smaller_image_data()
    {
        QTest::addColumn<QByteArray>("gif");
        QTest::addColumn<QImage>("seen");
        QTest::newRow("background colour") << smallImageOnScreen(-1) << smallImageSeen(qRgb(255, 0, 0));
        QTest::newRow("transparent colour, so no background")
            << smallImageOnScreen(2) << smallImageSeen(qRgba(0, 0, 0, 0));
    }

    void screen_around_a_smaller_image()
    {
        QFETCH(QByteArray, gif);
        QFETCH(QImage, seen);
        const picture::Loaded loaded = picture::load(m_files.write("screen.gif", gif), Shown);
        QCOMPARE(loaded.error, QString());
        const QString difference = reference::difference(loaded.picture, seen, 0);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void refuses_bad_files_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        // An interlaced image gives the shown corner's last rows in its last pass.
        QFile interlaced(m_files.path("interlaced.gif"));
        QVERIFY(interlaced.open(QIODevice::ReadOnly));
        const QByteArray whole = interlaced.readAll();
        QTest::newRow("interlaced, cut at nine tenths")
            << m_files.write("cut.gif", whole.left(whole.size() * 9 / 10)) << "incomplete";
        QTest::newRow("cut in its colour table") << m_files.write("cuttable.gif", whole.left(100)) << "incomplete";
        QByteArray empty = smallImageOnScreen(-1);
        empty.replace(6, 4, QByteArray(4, '\0'));  // a 0 x 0 screen
        empty.replace(26, 8, QByteArray(8, '\0'));  // holding a 0 x 0 image
        QTest::newRow("nothing to show") << m_files.write("empty.gif", empty) << "damaged";
        // The byte after the image descriptor gives the LZW codes' starting
        // size, at most 8 bits; some writers use up to 11, which giflib refuses.
        const QByteArray small = smallImageOnScreen(-1);
        QByteArray wide = small;
        wide[35] = char(11);
        QTest::newRow("LZW codes of 11 bits")
            << m_files.write("wide-codes.gif", wide)
            << "it is a GIF whose LZW codes start at 11 bits, more than the 8 the format allows, which this program "
               "cannot read.";
        // The screen's flags byte says no global table, and the image has none.
        QByteArray tableless = small;
        tableless[10] = char(0x01);
        tableless.remove(13, 12);
        QTest::newRow("no colour table, named as that kind")
            << m_files.write("no-table.gif", tableless)
            << "it is a GIF without a colour table, which gives its pixels no colours this program could show.";
        QTest::newRow("cut before the LZW code size") << m_files.write("cutcodes.gif", small.left(35)) << "incomplete";
    }

    void refuses_bad_files()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        const picture::Loaded loaded = picture::load(path, Shown);
        QVERIFY(loaded.picture.isNull());
        QVERIFY2(loaded.error.contains(reason), qPrintable(loaded.error));
    }
};

QTEST_MAIN(TestGifReader)
#include "tst_gifreader.moc"
