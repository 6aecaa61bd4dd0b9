// A file that cannot be shown, picked through "画像入力", must leave the window
// exactly as it was and say which file and why in a warning box.
#include "ApplicationSetup.h"
#include "FormWindow.h"
#include "PictureFiles.h"

#include <QApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The title every warning box must carry; the test compares it exactly.
const QString Title = QStringLiteral("RGB Separation");

using Window = FormWindow;
using State = FormWindow::State;

} // namespace

// Each test builds its own window; m_files keeps the files written for all rows until the test
// object goes.
class TestBadFiles : public QObject
{
    Q_OBJECT

    TempFiles m_files;

    QString write(const QString &name, const QByteArray &bytes) { return m_files.write(name, bytes); }

private slots:
    void initTestCase() { setUpApplication(); }

    // Each row gives the path picked and a word or phrase the warning must contain, compared
    // without regard to case.
    void window_is_unchanged_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");

        // One 120 x 90 pattern in three formats, so each cut row truncates real picture data.
        const QByteArray jpeg = encode(pattern(QSize(120, 90)), "jpeg");
        const QByteArray png = encode(pattern(QSize(120, 90)), "png");
        const QByteArray bmp = encode(pattern(QSize(120, 90)), "bmp");
        // Seeded with 7, so every run writes the same 2048 bytes.
        QByteArray noise(2048, '\0');
        QRandomGenerator random(7);
        for (char &c : noise)
            c = char(random.bounded(256));

        QTest::newRow("zero bytes") << write("empty.jpg", {}) << "empty";
        QTest::newRow("random bytes") << write("noise.png", noise) << "not a picture";
        QTest::newRow("text named .bmp") << write("readme.bmp", "just text\n") << "not a picture";
        QTest::newRow("JPEG cut in half") << write("half.jpg", jpeg.left(jpeg.size() / 2)) << "incomplete";
        QTest::newRow("PNG cut in half") << write("half.png", png.left(png.size() / 2)) << "incomplete";
        QTest::newRow("BMP cut in half, which Qt fills with unwritten memory")
            << write("half.bmp", bmp.left(bmp.size() / 2)) << "incomplete";
        // A header alone claiming about 4195 megapixels (64768 squared), which must be refused by
        // size.
        QTest::newRow("JPEG claiming 64768 x 64768") << write("bomb.jpg", jpegClaiming(64768, 64768)) << "megapixels";
        // A kind its library cannot decode is named, not called damaged.
        QByteArray twelve = jpeg;
        // The JPEG's baseline frame marker; frame > 0 puts it after the start-of-image marker.
        const qsizetype frame = twelve.indexOf("\xFF\xC0");
        QVERIFY(frame > 0);
        // After the two marker bytes come two length bytes, so frame + 4 is the sample precision.
        twelve[frame + 1] = char(0xC1);  // extended sequential, which allows 12 bits
        twelve[frame + 4] = char(12);
        QTest::newRow("12-bit JPEG") << write("twelve.jpg", twelve) << "a 12-bit JPEG, which this program cannot read";
        QDir().mkdir(m_files.path("album"));
        QTest::newRow("directory") << m_files.path("album") << "folder";
        // Never written, so nothing lies at this path.
        QTest::newRow("vanished path") << m_files.path("gone.jpg") << "does not exist";
        const QString locked = write("locked.jpg", jpeg);
        // Only the owner's write bit is left, so the file cannot be read.
        QFile::setPermissions(locked, QFileDevice::WriteOwner);
        QTest::newRow("no read permission") << locked << "permission";
    }

    void window_is_unchanged()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        // Root reads any file whatever its bits, so this row proves nothing there.
        if (QByteArray(QTest::currentDataTag()) == "no read permission" && ::geteuid() == 0)
            QSKIP("running as root, which may read any file: the no-permission case cannot happen");

        // A window with something in every part that image input changes:
        // a loaded picture, separated, with a probed pixel in the labels.
        Window w;
        const QString good = write("good.png", encode(pattern(QSize(150, 100)), "png"));
        QVERIFY(!w.inputImage(good).shown);
        w.separate();
        // The box's 2-pixel frame puts (12, 7) on the picture's pixel (10, 5), as the next line
        // expects.
        w.clickAt(w.get<PictureBox>("Picture2"), QPoint(12, 7));
        QTRY_COMPARE(w.get<QLabel>("Label1")->text(), QString::number(qRed(pattern(QSize(150, 100)).pixel(10, 5))));
        // Taken after the probe, so a reset of the labels or the planes would show.
        const State before = w.state();

        const FormWindow::Message message = w.inputImage(path);

        QVERIFY2(message.shown, "no message box");
        QCOMPARE(message.icon, QMessageBox::Warning);
        QCOMPARE(message.title, Title);
        // The warning names the path with the platform's separators.
        QVERIFY2(message.text.contains(QDir::toNativeSeparators(path)), qPrintable(message.text));
        QVERIFY2(message.text.contains(reason, Qt::CaseInsensitive), qPrintable(message.text));
        QVERIFY(w.state() == before);
    }

    // The same window then still takes a good file, so the refusal left no
    // half-done input behind.
    void good_file_after_bad_one_loads()
    {
        Window w;
        // Ten bytes, given by count since they hold zeros: a GIF signature and a screen size, with
        // no picture after them.
        QVERIFY(w.inputImage(write("broken.gif", QByteArray("GIF89a\x10\x00\x10\x00", 10))).shown);
        const QImage picture = pattern(QSize(40, 30));
        QVERIFY(!w.inputImage(write("after.png", encode(picture, "png"))).shown);
        const QImage shown = w.get<PictureBox>("Picture2")->image();
        // The 40 x 30 picture fills the box from its corner; column 40 is already white margin.
        QCOMPARE(shown.pixel(39, 29), picture.pixel(39, 29));
        QCOMPARE(shown.pixel(40, 29), qRgb(255, 255, 255));
        // A good input resets the channel labels to their letters.
        QCOMPARE(w.get<QLabel>("Label1")->text(), QStringLiteral("R"));
    }
};

QTEST_MAIN(TestBadFiles)
#include "tst_badfiles.moc"
