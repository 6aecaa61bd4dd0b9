#include "ApplicationSetup.h"
#include "FormWindow.h"

#include <QImageReader>
#include <QTest>

// In a process of its own: nothing before it may have mapped a JPEG decoder,
// and a process that went on building windows after Qt's JPEG plug-in was
// loaded crashed LeakSanitizer's check at exit.
class TestBuiltInPicture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpApplication(); }

    // At start the built-in picture must not need Qt's JPEG plug-in, yet show
    // exactly what that plug-in decodes from the JPEG.
    void is_the_jpeg_decoded_without_a_jpeg_decoder()
    {
        FormWindow w;
        QVERIFY(!mapped("/libqjpeg.so"));
        QVERIFY(!mapped("/libjpeg.so"));
        const QImage shown = w.box("Picture2")->image();
        QImageReader reader(QStringLiteral(BUILTIN_JPEG));
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage jpeg = reader.read().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(jpeg.size(), QSize(186, 167));
        QCOMPARE(shown, jpeg.copy(QRect(QPoint(0, 0), shown.size())));
    }
};

QTEST_MAIN(TestBuiltInPicture)
#include "tst_builtinpicture.moc"
