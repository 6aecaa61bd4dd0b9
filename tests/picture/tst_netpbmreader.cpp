// PBM, PGM and PPM, plain and binary: against ImageMagick's decode of files it
// writes, against values worked by hand where the rounding of deep samples
// shows, and refusals of cut, damaged and oversized files.
#include "PictureFiles.h"
#include "PictureInput.h"
#include "ReaderChecks.h"
#include "Reference.h"

#include <QFileInfo>
#include <QTest>

using namespace readerchecks;

namespace {

// The box each read is fitted to; it is smaller than the 300 x 200 and 200 x 400 test pictures, so
// a read covers only part of a file.
const QSize Shown(181, 149);

// One row of grey levels as the program shows them.
QImage greys(std::initializer_list<int> levels)
{
    // One pixel per level, left to right: {0x10, 0xF0} gives a 2 x 1 image of grey 16 then grey
    // 240.
    QImage image(int(levels.size()), 1, QImage::Format_ARGB32);
    int x = 0;
    for (const int level : levels)
        image.setPixel(x++, 0, qRgb(level, level, level));
    return image;
}

// Each sample as two bytes, high byte first, as binary Netpbm stores samples when maxval is above
// 255: 32768 becomes 0x80 0x00.
QByteArray be16(std::initializer_list<int> samples)
{
    QByteArray bytes;
    for (const int s : samples)
        bytes.append(char(s >> 8)).append(char(s & 0xFF));
    return bytes;
}

} // namespace

class TestNetpbmReader : public QObject
{
    Q_OBJECT

    TempFiles m_files;

    // Converts from into the temporary file name with ImageMagick's options; the returned path is
    // what the data rows hand to the reader.
    QString made(const QString &name, const QString &from, const QStringList &options)
    {
        return reference::convert(from, options, m_files.path(name));
    }

private slots:
    void shows_what_imagemagick_shows_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QRect>("part");
        QTest::addColumn<int>("tolerance");

        const QString base = m_files.write("base.png", encode(pattern(QSize(300, 200)), "png"));
        // Smooth 16-bit samples, so that every deep level and its rounding occur.
        const QString deep = m_files.path("deep.png");
        // A fixed seed keeps the plasma the same on every run, so failures repeat.
        reference::run("convert", {"-seed", "7", "-size", "300x200", "plasma:", "-depth", "16", deep});
        const QRect corner(QPoint(0, 0), Shown);
        // 37 is not a multiple of 8, so in a P4 file this part's first column is bit 5 of byte 4
        // of each row.
        const QRect inside(37, 21, Shown.width(), Shown.height());

        QTest::newRow("P1 plain bitmap") << made("p1.pbm", base, {"-compress", "none"}) << corner << 0;
        QTest::newRow("P4 binary bitmap") << made("p4.pbm", base, {}) << corner << 0;
        // Reuses p4.pbm, which the row above writes, so the rows must stay in this order.
        QTest::newRow("P4, a part starting inside a byte") << m_files.path("p4.pbm") << inside << 0;
        QTest::newRow("P2 plain grey") << made("p2.pgm", base, {"-compress", "none"}) << corner << 0;
        QTest::newRow("P5 binary grey") << made("p5.pgm", base, {}) << corner << 0;
        QTest::newRow("P3 plain colour") << made("p3.ppm", base, {"-compress", "none"}) << corner << 0;
        QTest::newRow("P3, a part away from the corner") << m_files.path("p3.ppm") << inside << 0;
        QTest::newRow("P6 binary colour") << made("p6.ppm", base, {}) << corner << 0;
        QTest::newRow("P6, a part away from the corner") << m_files.path("p6.ppm") << inside << 0;
        QTest::newRow("maxval 1") << made("maxval1.ppm", base, {"-depth", "1"}) << corner << 0;
        // ImageMagick 6.9.11 (Q16) cuts deep samples to 8 bits rather than
        // rounding them (512 of 1023 gives 127, not 128), so these agree
        // within a level; hand_written_files pins the rounding.
        QTest::newRow("maxval 1023, binary") << made("maxval1023.ppm", deep, {"-depth", "10"}) << corner << 1;
        QTest::newRow("maxval 1023, plain grey")
            << made("maxval1023.pgm", deep, {"-colorspace", "gray", "-depth", "10", "-compress", "none"}) << corner << 1;
        QTest::newRow("maxval 65535, binary") << made("maxval65535.ppm", deep, {"-depth", "16"}) << inside << 1;
        QTest::newRow("maxval 65535, plain")
            << made("maxval65535-plain.ppm", deep, {"-depth", "16", "-compress", "none"}) << corner << 1;
    }

    // Pixel for pixel, and the same over a heap left full of other bytes.
    void shows_what_imagemagick_shows()
    {
        QFETCH(QString, path);
        QFETCH(QRect, part);
        QFETCH(int, tolerance);
        // ImageMagick's decode, cut to the same part the reader is asked for.
        const QImage want = reference::magick(path, part);

        // The load runs once per fill byte; comparing only the first result to ImageMagick is
        // enough when the fills also agree with each other.
        const auto reads = readAfterEachFill([&] { return picture::load(path, part); }, {0xA5, 0x5A});
        QCOMPARE(reads.first.error, QString());
        const QString difference = reference::difference(reads.first.picture, want, tolerance);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QVERIFY2(reads.difference.isEmpty(), qPrintable(reads.difference));
    }

    // Levels worked out by hand: v × 255 / maxval, rounded to the nearest.
    void hand_written_files_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QImage>("seen");

        // A comment may end a row of samples and may sit between header fields; each runs to the
        // end of its line.
        QTest::newRow("comments in the header and between samples")
            << QByteArray("P3 # by hand\n2 # wide\n1\n# deep\n255\n255 0 0 # red\n0 128 255\n")
            << pixelsOf({qRgb(255, 0, 0), qRgb(0, 128, 255)}, 2);
        // The '#' touches maxval; the comment ends at the newline, and the two bytes after it are
        // the samples.
        QTest::newRow("a comment right after maxval")
            << QByteArray("P5 2 1 255#binary next\n\x10\xF0") << greys({0x10, 0xF0});
        // P1 digits need no separators: "010" is three pixels.
        QTest::newRow("plain bitmap digits run together, 1 is black")
            << QByteArray("P1\n3 2\n010\n1 0 1")
            << pixelsOf({qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(0, 0, 0),
                        qRgb(255, 255, 255), qRgb(0, 0, 0)}, 3);
        // Ten pixels take 10 bits, padded to 2 bytes a row: 0x80 0x40 is 1000000001, black at
        // columns 0 and 9. The explicit length 12 (an 8-byte header and 4 data bytes) keeps the
        // zero bytes.
        QTest::newRow("binary bitmap rows padded to a byte")
            << QByteArray("P4 10 2\n\x80\x40\x00\x00", 12)
            << pixelsOf({qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(255, 255, 255),
                        qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(255, 255, 255),
                        qRgb(255, 255, 255), qRgb(0, 0, 0),
                        qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(255, 255, 255),
                        qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(255, 255, 255),
                        qRgb(255, 255, 255), qRgb(255, 255, 255)}, 10);
        // With maxval 1, sample 0 shows as 0 and 1 as 255.
        QTest::newRow("maxval 1") << QByteArray("P2 2 1 1 0 1") << greys({0, 255});
        // 50 × 255 / 100 = 127.5 and 1 × 255 / 100 = 2.55
        QTest::newRow("maxval 100, halves round up") << QByteArray("P2 3 1 100 50 1 100\n") << greys({128, 3, 255});
        // 2 → 0.499, 4 → 0.997, 511 → 127.38, 512 → 127.62
        QTest::newRow("maxval 1023 rounds, not cuts")
            << QByteArray("P2 5 1 1023 2 4 511 512 1023\n") << greys({0, 1, 127, 128, 255});
        // 128 → 0.498, 129 → 0.502, 32767 → 127.498, 32768 → 127.502
        QTest::newRow("maxval 65535 rounds, not cuts")
            << QByteArray("P5 5 1 65535\n") + be16({128, 129, 32767, 32768, 65535})
            << greys({0, 1, 127, 128, 255});
        // 129 × 255 / 65535 = 0.502 rounds to 1, and 32768 gives 127.502, so 128.
        QTest::newRow("maxval 65535 colour")
            << QByteArray("P6 1 1 65535\n") + be16({129, 32768, 65535}) << pixelsOf({qRgb(1, 128, 255)}, 1);
    }

    void hand_written_files()
    {
        QFETCH(QByteArray, file);
        QFETCH(QImage, seen);
        // Every row writes the same file name, overwriting the previous row's file.
        const picture::Loaded loaded = picture::load(m_files.write("hand.pnm", file), Shown);
        QCOMPARE(loaded.error, QString());
        const QString difference = reference::difference(loaded.picture, seen, 0);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // Refused with the right reason, and cheaply: a header is not believed
    // before the rows it claims are there.
    void refuses_bad_files_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");

        const QByteArray binary = encode(pattern(QSize(300, 200)), "ppm");
        // The header claims 10000 × 10000 × 3 = 300 million sample bytes, and none follow it.
        QTest::newRow("header bomb: 10000 x 10000 P6 with no data")
            << QByteArray("P6\n10000 10000\n255\n") << "incomplete";
        // 300 × 200 P6 holds 180000 sample bytes, so half the file ends near row 100, inside the
        // 149 shown rows.
        QTest::newRow("P6 cut within the shown rows") << binary.left(binary.size() / 2) << "incomplete";
        // A 2 x 2 P3 needs 12 samples; only 8 are given.
        QTest::newRow("P3 cut within the shown rows") << QByteArray("P3 2 2 255 1 2 3 4 5 6 7 8") << "incomplete";
        QTest::newRow("header cut") << QByteArray("P6 300") << "incomplete";
        QTest::newRow("letters in the header") << QByteArray("P6 wide 10 255\n") << "damaged";
        // The explicit length keeps the zero bytes, which a length-less QByteArray would stop at.
        QTest::newRow("maxval 0") << QByteArray("P5 1 1 0\n\0", 11) << "damaged";
        QTest::newRow("maxval 65536") << QByteArray("P2 1 1 65536 0") << "damaged";
        // 0xC8 is 200, past maxval 100.
        QTest::newRow("binary sample past maxval") << QByteArray("P5 1 1 100\n\xC8") << "damaged";
        QTest::newRow("plain sample past maxval") << QByteArray("P2 2 1 100 7 101\n") << "damaged";
        QTest::newRow("plain bitmap pixel not 0 or 1") << QByteArray("P1 2 1 0 2") << "damaged";
        // A width of 0 is refused as damaged, not as incomplete.
        QTest::newRow("no pixels") << QByteArray("P6 0 10 255\n") << "damaged";
        // 3000000000 is past what a 32-bit signed int holds.
        QTest::newRow("side past 2^31") << QByteArray("P6 3000000000 1 255\n") << "longer than";
        // Plain text must be read through to the shown rows: bounded like
        // every reader that passes over rows.
        QTest::newRow("plain 20000 x 20000") << QByteArray("P3 20000 20000 255\n0 0 0\n") << "megapixels";
    }

    void refuses_bad_files()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        // refusedCheaply returns an empty string when the file is refused for the given reason.
        QCOMPARE(refusedCheaply(m_files.write("refused.pnm", file), Shown, reason), QString());
    }

    // A file cut below the shown rows still shows them, exactly; the rows
    // past them are never read.
    void cut_below_the_shown_rows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("options");
        // The extension makes ImageMagick write PPM; "-compress none" makes it the plain P3 form.
        QTest::newRow("binary") << "tall.ppm" << QStringList{};
        QTest::newRow("plain") << "tall-plain.ppm" << QStringList{"-compress", "none"};
    }

    void cut_below_the_shown_rows()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, options);
        // 400 rows, so half the file still holds more than the 149 shown rows.
        const QString base = m_files.write("tall.png", encode(pattern(QSize(200, 400)), "png"));
        // made's path is turned back into a name because m_files.bytes takes a name, not a path.
        const QByteArray whole = m_files.bytes(QFileInfo(made(name, base, options)).fileName());
        // The uncut file's decode is what the cut one must match exactly.
        const picture::Loaded complete = picture::load(m_files.path(name), Shown);
        QCOMPARE(complete.error, QString());

        // Half the bytes: the header plus about 200 rows.
        const picture::Loaded cut = picture::load(m_files.write("cut-" + name, whole.left(whole.size() / 2)), Shown);
        QCOMPARE(cut.error, QString());
        QCOMPARE(cut.picture, complete.picture);
        // whole still reports the header's 200 x 400, though only about half the rows are in the
        // file.
        QCOMPARE(cut.whole, QSize(200, 400));
    }
};

QTEST_MAIN(TestNetpbmReader)
#include "tst_netpbmreader.moc"
