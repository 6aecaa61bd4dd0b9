/*
 * Builds ICC profiles in memory with Little CMS. Matrix profiles come from a white point, three
 * primaries and one tone curve shared by all channels. Table profiles are made by sending each
 * grid point through a function to sRGB and then an sRGB-to-Lab transform into a CLUT. Each
 * profile is serialised by saved while the LcmsProfile, LcmsToneCurve and LcmsTransform handles
 * hold the Little CMS objects.
 */
#include "TestProfiles.h"

#include "LcmsHandle.h"

#include <algorithm>
#include <array>
#include <initializer_list>

using picture::LcmsProfile;
using picture::LcmsToneCurve;
using picture::LcmsTransform;

namespace testprofiles {

namespace {

QByteArray saved(const LcmsProfile &profile)
{
    // cmsSaveProfileToMem is called twice: with a null buffer it only reports the size, then it
    // writes into a buffer of that size.
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile.get(), nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile.get(), bytes.data(), &size);
    return bytes;
}

// The D65 white as xy chromaticity with luminance 1.
const cmsCIExyY D65 = {0.3127, 0.3290, 1.0};

LcmsToneCurve srgbCurve()
{
    // Parametric type 4 with these values is the sRGB curve: a power of 2.4 above 0.04045, and a
    // slope of 1/12.92 below it.
    const cmsFloat64Number params[] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return LcmsToneCurve(cmsBuildParametricToneCurve(nullptr, 4, params));
}

QByteArray matrixProfile(const cmsCIExyY &white, const cmsCIExyYTRIPLE &primaries, const LcmsToneCurve &curve)
{
    // One curve serves all three channels.
    cmsToneCurve *curves[] = {curve.get(), curve.get(), curve.get()};
    return saved(LcmsProfile(cmsCreateRGBProfile(&white, &primaries, curves)));
}

// A profile made of tables (CLUTs) from device values to Lab, as printer and
// camera profiles are, each sampled from sRGB through one of `deviceToSrgb`:
// the first for the perceptual intent, the next for relative colorimetric.
// Version 2: a version 4 perceptual table would have to aim at that
// version's grey black.
using Sampler = void (*)(const cmsUInt16Number in[], cmsUInt16Number srgb[3]);
QByteArray tableProfile(cmsColorSpaceSignature space, int channels, std::initializer_list<Sampler> deviceToSrgb,
                        cmsUInt32Number declaredIntent = INTENT_PERCEPTUAL)
{
    const LcmsProfile srgb(cmsCreate_sRGBProfile());
    const LcmsProfile lab(cmsCreateLab2Profile(nullptr));
    const LcmsProfile profile(cmsCreateProfilePlaceholder(nullptr));
    cmsSetProfileVersion(profile.get(), 2.1);
    cmsSetDeviceClass(profile.get(), cmsSigInputClass);
    cmsSetColorSpace(profile.get(), space);
    cmsSetPCS(profile.get(), cmsSigLabData);
    cmsSetHeaderRenderingIntent(profile.get(), declaredIntent);
    // The media white is D50, the PCS white.
    cmsWriteTag(profile.get(), cmsSigMediaWhitePointTag, cmsD50_XYZ());
    // Relative colorimetric, from sRGB to version 2 Lab; each CLUT grid point passes through this
    // after its sampler.
    const LcmsTransform toLab(
        cmsCreateTransform(srgb.get(), TYPE_RGB_16, lab.get(), TYPE_LabV2_16, INTENT_RELATIVE_COLORIMETRIC, 0));
    if (!toLab)
        qFatal("Little CMS cannot convert sRGB to Lab");
    // The first sampler fills AToB0 (perceptual) and the second AToB1 (relative colorimetric);
    // with one sampler only the perceptual table exists.
    const std::array<cmsTagSignature, 2> tags = {cmsSigAToB0Tag, cmsSigAToB1Tag};
    Q_ASSERT(deviceToSrgb.size() <= tags.size());
    auto tag = tags.begin();
    for (const Sampler sampler : deviceToSrgb) {
        struct Cargo
        {
            cmsHTRANSFORM toLab;
            Sampler sampler;
        } cargo{toLab.get(), sampler};
        // The grid has 9 points per input channel, which makes 729 points for RGB and 6561 for
        // CMYK, each with three 16-bit Lab outputs.
        cmsStage *table = cmsStageAllocCLut16bit(nullptr, 9, cmsUInt32Number(channels), 3, nullptr);
        cmsStageSampleCLut16bit(
            table,
            [](const cmsUInt16Number in[], cmsUInt16Number out[], void *data) -> cmsInt32Number {
                const auto *c = static_cast<Cargo *>(data);
                cmsUInt16Number rgb[3];
                c->sampler(in, rgb);
                cmsDoTransform(c->toLab, rgb, out, 1);
                // A non-zero return lets the sampling go on.
                return 1;
            },
            &cargo, 0);
        cmsPipeline *pipeline = cmsPipelineAlloc(nullptr, cmsUInt32Number(channels), 3);
        cmsPipelineInsertStage(pipeline, cmsAT_END, table);
        // cmsWriteTag stores its own copy, so the pipeline is freed here.
        cmsWriteTag(profile.get(), *tag++, pipeline);
        cmsPipelineFree(pipeline);
    }
    return saved(profile);
}

void plainRgb(const cmsUInt16Number in[], cmsUInt16Number srgb[3])
{
    std::copy(in, in + 3, srgb);
}

void redGreenExchanged(const cmsUInt16Number in[], cmsUInt16Number srgb[3])
{
    srgb[0] = in[1];
    srgb[1] = in[0];
    srgb[2] = in[2];
}

} // namespace

QByteArray swappedRedGreen()
{
    // Red gets sRGB's green chromaticity (0.30, 0.60) and green gets sRGB's red (0.64, 0.33); blue
    // is unchanged.
    return matrixProfile(D65, {{0.30, 0.60, 1.0}, {0.64, 0.33, 1.0}, {0.15, 0.06, 1.0}}, srgbCurve());
}

QByteArray adobeRgbLike()
{
    // 563/256 is about 2.199; green sits at 0.21, 0.71, further out than sRGB's.
    return matrixProfile(D65, {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}},
                         LcmsToneCurve(cmsBuildGamma(nullptr, 563.0 / 256.0)));
}

QByteArray linearGrey()
{
    // A gamma of 1 keeps grey values proportional to light.
    const LcmsToneCurve linear(cmsBuildGamma(nullptr, 1.0));
    return saved(LcmsProfile(cmsCreateGrayProfile(cmsD50_xyY(), linear.get())));
}

QByteArray swappedRedGreenTable()
{
    return tableProfile(cmsSigRgbData, 3, {redGreenExchanged});
}

QByteArray declaringRelativeColorimetric()
{
    // The perceptual table leaves colours as they are and the relative table exchanges red and
    // green, while the header names relative colorimetric.
    return tableProfile(cmsSigRgbData, 3, {plainRgb, redGreenExchanged}, INTENT_RELATIVE_COLORIMETRIC);
}

QByteArray raisedBlackDeclaringRelativeColorimetric()
{
    return tableProfile(cmsSigRgbData, 3,
                        {[](const cmsUInt16Number in[], cmsUInt16Number srgb[3]) {
                            for (int c = 0; c < 3; ++c)
                                srgb[c] = cmsUInt16Number(16384 + in[c] * 3 / 4);
                        }},
                        INTENT_RELATIVE_COLORIMETRIC);
}

QByteArray swappedInksCmyk()
{
    return tableProfile(cmsSigCmykData, 4, {[](const cmsUInt16Number in[], cmsUInt16Number srgb[3]) {
        // A channel's light is what its ink leaves times what black leaves: no ink and no black
        // give 65535, and full ink or full black give 0. Magenta (ink 1) drives red and cyan (ink
        // 0) drives green, which is the exchange.
        const auto light = [&](int ink) { return quint16((65535 - in[ink]) * (65535.0 - in[3]) / 65535.0 + 0.5); };
        srgb[0] = light(1);
        srgb[1] = light(0);
        srgb[2] = light(2);
    }});
}

QByteArray srgb()
{
    return saved(LcmsProfile(cmsCreate_sRGBProfile()));
}

QByteArray proPhoto()
{
    const cmsCIExyYTRIPLE romm{{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};
    // ROMM uses a D50 white, taken here from Little CMS.
    return matrixProfile(*cmsD50_xyY(), romm, LcmsToneCurve(cmsBuildGamma(nullptr, 1.8)));
}

QByteArray displayP3()
{
    const cmsCIExyYTRIPLE p3{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    return matrixProfile(D65, p3, srgbCurve());
}

} // namespace testprofiles
