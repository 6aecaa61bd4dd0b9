// Converting stored pixels to sRGB. Each profile states a known transformation;
// the expected colours are worked out by hand from its primaries and curves.
#include "ColourProfile.h"
#include "TestProfiles.h"

#include <QTest>

using picture::ColourModel;
using picture::StoredPicture;

namespace {

QImage rgbPixels(const QList<QRgb> &pixels)
{
    QImage image(int(pixels.size()), 1, QImage::Format_ARGB32);
    for (int x = 0; x < pixels.size(); ++x)
        image.setPixel(x, 0, pixels[x]);
    return image;
}

// Four bytes a pixel: C, M, Y, K.
QImage cmykPixels(const QList<QByteArray> &inks)
{
    QImage image(int(inks.size()), 1, QImage::Format_RGBA8888);
    for (int x = 0; x < inks.size(); ++x)
        std::memcpy(image.scanLine(0) + 4 * x, inks[x].constData(), 4);
    return image;
}

QByteArray inverted(QByteArray inks)
{
    for (char &c : inks)
        c = char(255 - quint8(c));
    return inks;
}

} // namespace

class TestColourProfile : public QObject
{
    Q_OBJECT

private slots:
    void converts_to_srgb_data()
    {
        QTest::addColumn<ColourModel>("model");
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QImage>("pixels");
        QTest::addColumn<QList<QRgb>>("expected");
        QTest::addColumn<int>("tolerance");

        const QImage rgb = rgbPixels({qRgba(200, 30, 60, 255), qRgba(40, 180, 90, 128), qRgba(128, 128, 128, 0)});
        QTest::newRow("RGB without a profile is sRGB already")
            << ColourModel::Rgb << QByteArray() << rgb
            << QList<QRgb>{qRgba(200, 30, 60, 255), qRgba(40, 180, 90, 128), qRgba(128, 128, 128, 0)} << 0;
        QTest::newRow("red and green exchanged")
            << ColourModel::Rgb << testprofiles::swappedRedGreen() << rgb
            << QList<QRgb>{qRgba(30, 200, 60, 255), qRgba(180, 40, 90, 128), qRgba(128, 128, 128, 0)} << 2;
        // Worked through Adobe's primaries to XYZ and back through sRGB's:
        // 233.1, 23.8, 58.4 and 0 (clipped), 181.5, 82.6; ImageMagick's -profile
        // with the free "compatibleWithAdobeRGB1998" profile gives 233, 23, 58 and 0, 181, 82.
        QTest::newRow("Adobe RGB (1998)")
            << ColourModel::Rgb << testprofiles::adobeRgbLike() << rgb
            << QList<QRgb>{qRgba(233, 24, 58, 255), qRgba(0, 181, 83, 128), qRgba(129, 129, 129, 0)} << 4;
        QTest::newRow("a table profile exchanging red and green")
            << ColourModel::Rgb << testprofiles::swappedRedGreenTable() << rgbPixels({qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)})
            << QList<QRgb>{qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)} << 4;
        QTest::newRow("grey in linear light")
            << ColourModel::Grey << testprofiles::linearGrey() << rgbPixels({qRgba(128, 128, 128, 200), qRgb(64, 64, 64), qRgb(255, 255, 255)})
            << QList<QRgb>{qRgba(188, 188, 188, 200), qRgb(137, 137, 137), qRgb(255, 255, 255)} << 2;
        QTest::newRow("grey without a profile")
            << ColourModel::Grey << QByteArray() << rgbPixels({qRgba(128, 128, 128, 200)})
            << QList<QRgb>{qRgba(128, 128, 128, 200)} << 0;

        // Without a profile each ink takes its share: light = (255 - ink) * (255 - black) / 255.
        const QList<QByteArray> inks = {QByteArray("\xFF\x00\x00\x00", 4), QByteArray("\x00\x80\x00\x40", 4),
                                        QByteArray("\x00\x00\x00\xFF", 4), QByteArray("\x00\x00\x00\x00", 4)};
        const QList<QRgb> plain = {qRgb(0, 255, 255), qRgb(191, 95, 191), qRgb(0, 0, 0), qRgb(255, 255, 255)};
        QTest::newRow("CMYK without a profile") << ColourModel::Cmyk << QByteArray() << cmykPixels(inks) << plain << 1;
        QList<QByteArray> adobe;
        for (const QByteArray &ink : inks)
            adobe.append(inverted(ink));
        QTest::newRow("inverted CMYK without a profile")
            << ColourModel::CmykInverted << QByteArray() << cmykPixels(adobe) << plain << 1;
        const QList<QRgb> swapped = {qRgb(255, 0, 255), qRgb(95, 191, 191), qRgb(0, 0, 0), qRgb(255, 255, 255)};
        const QImage nodes = cmykPixels({inks[0], QByteArray("\x00\xFF\x00\x00", 4), inks[2], inks[3]});
        QTest::newRow("CMYK with a table profile exchanging cyan and magenta")
            << ColourModel::Cmyk << testprofiles::swappedInksCmyk() << nodes
            << QList<QRgb>{qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(0, 0, 0), qRgb(255, 255, 255)} << 4;
        QList<QByteArray> adobeNodes;
        for (const QByteArray &ink : {inks[0], QByteArray("\x00\xFF\x00\x00", 4), inks[2], inks[3]})
            adobeNodes.append(inverted(ink));
        QTest::newRow("inverted CMYK with that profile")
            << ColourModel::CmykInverted << testprofiles::swappedInksCmyk() << cmykPixels(adobeNodes)
            << QList<QRgb>{qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(0, 0, 0), qRgb(255, 255, 255)} << 4;

        // A profile that cannot apply is ignored: the pixels are taken as sRGB.
        QTest::newRow("grey profile on RGB pixels")
            << ColourModel::Rgb << testprofiles::linearGrey() << rgb
            << QList<QRgb>{qRgba(200, 30, 60, 255), qRgba(40, 180, 90, 128), qRgba(128, 128, 128, 0)} << 0;
        QTest::newRow("RGB profile on CMYK pixels")
            << ColourModel::Cmyk << testprofiles::swappedRedGreen() << cmykPixels(inks) << plain << 1;
        QByteArray cut = testprofiles::swappedRedGreen();
        cut.truncate(cut.size() / 2);
        QTest::newRow("profile cut in half")
            << ColourModel::Rgb << cut << rgb
            << QList<QRgb>{qRgba(200, 30, 60, 255), qRgba(40, 180, 90, 128), qRgba(128, 128, 128, 0)} << 0;
        QTest::newRow("text instead of a profile")
            << ColourModel::Rgb << QByteArray(200, 'x') << rgb
            << QList<QRgb>{qRgba(200, 30, 60, 255), qRgba(40, 180, 90, 128), qRgba(128, 128, 128, 0)} << 0;
    }

    void converts_to_srgb()
    {
        QFETCH(ColourModel, model);
        QFETCH(QByteArray, profile);
        QFETCH(QImage, pixels);
        QFETCH(QList<QRgb>, expected);
        QFETCH(int, tolerance);
        StoredPicture stored;
        stored.size = pixels.size();
        stored.region = pixels.rect();
        stored.pixels = pixels;
        stored.model = model;
        stored.iccProfile = profile;

        const QImage srgb = picture::toSrgb(stored);

        QCOMPARE(srgb.format(), QImage::Format_ARGB32);
        QCOMPARE(srgb.size(), pixels.size());
        for (int x = 0; x < int(expected.size()); ++x) {
            const QRgb got = srgb.pixel(x, 0), want = expected[x];
            const auto near = [tolerance](int a, int b) { return qAbs(a - b) <= tolerance; };
            QVERIFY2(near(qRed(got), qRed(want)) && near(qGreen(got), qGreen(want)) && near(qBlue(got), qBlue(want))
                         && qAlpha(got) == qAlpha(want),
                     qPrintable(QStringLiteral("pixel %1: %2, expected %3")
                                    .arg(x)
                                    .arg(got, 8, 16, QLatin1Char('0'))
                                    .arg(want, 8, 16, QLatin1Char('0'))));
        }
    }
};

QTEST_MAIN(TestColourProfile)
#include "tst_colourprofile.moc"
