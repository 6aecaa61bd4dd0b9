// Converting stored pixels to sRGB. The profiles are made here with Little CMS
// so that each states a known transformation; the expected colours are worked
// out by hand from the profiles' primaries and curves.
#include "ColourProfile.h"

#include <QTest>

#include <lcms2.h>

using picture::ColourModel;
using picture::StoredPicture;

namespace {

QByteArray saved(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

const cmsCIExyY D65 = {0.3127, 0.3290, 1.0};

cmsToneCurve *srgbCurve()
{
    const cmsFloat64Number params[] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, params);
}

QByteArray matrixProfile(const cmsCIExyYTRIPLE &primaries, cmsToneCurve *curve)
{
    cmsToneCurve *curves[] = {curve, curve, curve};
    const QByteArray bytes = saved(cmsCreateRGBProfile(&D65, &primaries, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

// sRGB's primaries with red and green exchanged: red shows as green.
QByteArray swappedRedGreen()
{
    return matrixProfile({{0.30, 0.60, 1.0}, {0.64, 0.33, 1.0}, {0.15, 0.06, 1.0}}, srgbCurve());
}

// Adobe RGB (1998): wider green, a plain gamma of 563/256.
QByteArray adobeRgbLike()
{
    return matrixProfile({{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}},
                         cmsBuildGamma(nullptr, 563.0 / 256.0));
}

// A grey that is linear light: 128 is half the light, which sRGB writes as 188.
QByteArray linearGrey()
{
    cmsToneCurve *linear = cmsBuildGamma(nullptr, 1.0);
    const QByteArray bytes = saved(cmsCreateGrayProfile(cmsD50_xyY(), linear));
    cmsFreeToneCurve(linear);
    return bytes;
}

// A profile made of a table (CLUT) from device values to Lab, as printer and
// camera profiles are, sampled from sRGB through `deviceToSrgb`. Version 2:
// a version 4 perceptual table would have to aim at that version's grey black.
using Sampler = void (*)(const cmsUInt16Number in[], cmsUInt16Number srgb[3]);
QByteArray tableProfile(cmsColorSpaceSignature space, int channels, Sampler deviceToSrgb)
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
    struct Cargo
    {
        cmsHTRANSFORM toLab;
        Sampler sampler;
    } cargo{cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_LabV2_16, INTENT_RELATIVE_COLORIMETRIC, 0), deviceToSrgb};
    cmsStage *table = cmsStageAllocCLut16bit(nullptr, 3, cmsUInt32Number(channels), 3, nullptr);
    cmsStageSampleCLut16bit(
        table,
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void *data) -> cmsInt32Number {
            const auto *c = static_cast<Cargo *>(data);
            cmsUInt16Number rgb[3];
            c->sampler(in, rgb);
            cmsDoTransform(c->toLab, rgb, out, 1);
            return 1;
        },
        &cargo, 0);
    cmsPipeline *pipeline = cmsPipelineAlloc(nullptr, cmsUInt32Number(channels), 3);
    cmsPipelineInsertStage(pipeline, cmsAT_END, table);

    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigInputClass);
    cmsSetColorSpace(profile, space);
    cmsSetPCS(profile, cmsSigLabData);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
    cmsPipelineFree(pipeline);
    cmsDeleteTransform(cargo.toLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
    return saved(profile);
}

// A table RGB profile that exchanges red and green.
QByteArray swappedRedGreenTable()
{
    return tableProfile(cmsSigRgbData, 3, [](const cmsUInt16Number in[], cmsUInt16Number srgb[3]) {
        srgb[0] = in[1];
        srgb[1] = in[0];
        srgb[2] = in[2];
    });
}

// A table CMYK profile whose cyan and magenta inks are exchanged.
QByteArray swappedInksCmyk()
{
    return tableProfile(cmsSigCmykData, 4, [](const cmsUInt16Number in[], cmsUInt16Number srgb[3]) {
        const auto light = [&](int ink) { return quint16((65535 - in[ink]) * (65535.0 - in[3]) / 65535.0 + 0.5); };
        srgb[0] = light(1);
        srgb[1] = light(0);
        srgb[2] = light(2);
    });
}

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
            << ColourModel::Rgb << swappedRedGreen() << rgb
            << QList<QRgb>{qRgba(30, 200, 60, 255), qRgba(180, 40, 90, 128), qRgba(128, 128, 128, 0)} << 2;
        // Worked through Adobe's primaries to XYZ and back through sRGB's:
        // 233.1, 23.8, 58.4 and 0 (clipped), 181.5, 82.6; ImageMagick's -profile
        // with the free "compatibleWithAdobeRGB1998" profile gives 233, 23, 58 and 0, 181, 82.
        QTest::newRow("Adobe RGB (1998)")
            << ColourModel::Rgb << adobeRgbLike() << rgb
            << QList<QRgb>{qRgba(233, 24, 58, 255), qRgba(0, 181, 83, 128), qRgba(129, 129, 129, 0)} << 4;
        QTest::newRow("a table profile exchanging red and green")
            << ColourModel::Rgb << swappedRedGreenTable() << rgbPixels({qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)})
            << QList<QRgb>{qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)} << 4;
        QTest::newRow("grey in linear light")
            << ColourModel::Grey << linearGrey() << rgbPixels({qRgba(128, 128, 128, 200), qRgb(64, 64, 64), qRgb(255, 255, 255)})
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
            << ColourModel::Cmyk << swappedInksCmyk() << nodes
            << QList<QRgb>{qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(0, 0, 0), qRgb(255, 255, 255)} << 4;
        QList<QByteArray> adobeNodes;
        for (const QByteArray &ink : {inks[0], QByteArray("\x00\xFF\x00\x00", 4), inks[2], inks[3]})
            adobeNodes.append(inverted(ink));
        QTest::newRow("inverted CMYK with that profile")
            << ColourModel::CmykInverted << swappedInksCmyk() << cmykPixels(adobeNodes)
            << QList<QRgb>{qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(0, 0, 0), qRgb(255, 255, 255)} << 4;

        // A profile that cannot apply is ignored: the pixels are taken as sRGB.
        QTest::newRow("grey profile on RGB pixels")
            << ColourModel::Rgb << linearGrey() << rgb
            << QList<QRgb>{qRgba(200, 30, 60, 255), qRgba(40, 180, 90, 128), qRgba(128, 128, 128, 0)} << 0;
        QTest::newRow("RGB profile on CMYK pixels")
            << ColourModel::Cmyk << swappedRedGreen() << cmykPixels(inks) << plain << 1;
        QByteArray cut = swappedRedGreen();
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
