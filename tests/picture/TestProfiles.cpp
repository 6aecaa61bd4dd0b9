#include "TestProfiles.h"

#include <lcms2.h>

#include <algorithm>
#include <initializer_list>

namespace testprofiles {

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

// A profile made of tables (CLUTs) from device values to Lab, as printer and
// camera profiles are, each sampled from sRGB through one of `deviceToSrgb`:
// the first for the perceptual intent, the next for relative colorimetric.
// Version 2: a version 4 perceptual table would have to aim at that
// version's grey black.
using Sampler = void (*)(const cmsUInt16Number in[], cmsUInt16Number srgb[3]);
QByteArray tableProfile(cmsColorSpaceSignature space, int channels, std::initializer_list<Sampler> deviceToSrgb,
                        cmsUInt32Number declaredIntent = INTENT_PERCEPTUAL)
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE lab = cmsCreateLab2Profile(nullptr);
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigInputClass);
    cmsSetColorSpace(profile, space);
    cmsSetPCS(profile, cmsSigLabData);
    cmsSetHeaderRenderingIntent(profile, declaredIntent);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    const cmsTagSignature tags[] = {cmsSigAToB0Tag, cmsSigAToB1Tag};
    const Sampler *sampler = deviceToSrgb.begin();
    for (int i = 0; i < int(deviceToSrgb.size()) && i < 2; ++i, ++sampler) {
        struct Cargo
        {
            cmsHTRANSFORM toLab;
            Sampler sampler;
        } cargo{cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_LabV2_16, INTENT_RELATIVE_COLORIMETRIC, 0), *sampler};
        cmsStage *table = cmsStageAllocCLut16bit(nullptr, 9, cmsUInt32Number(channels), 3, nullptr);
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
        cmsWriteTag(profile, tags[i], pipeline);
        cmsPipelineFree(pipeline);
        cmsDeleteTransform(cargo.toLab);
    }
    cmsCloseProfile(lab);
    cmsCloseProfile(srgb);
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
    return matrixProfile({{0.30, 0.60, 1.0}, {0.64, 0.33, 1.0}, {0.15, 0.06, 1.0}}, srgbCurve());
}

QByteArray adobeRgbLike()
{
    return matrixProfile({{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}},
                         cmsBuildGamma(nullptr, 563.0 / 256.0));
}

QByteArray linearGrey()
{
    cmsToneCurve *linear = cmsBuildGamma(nullptr, 1.0);
    const QByteArray bytes = saved(cmsCreateGrayProfile(cmsD50_xyY(), linear));
    cmsFreeToneCurve(linear);
    return bytes;
}

QByteArray swappedRedGreenTable()
{
    return tableProfile(cmsSigRgbData, 3, {redGreenExchanged});
}

QByteArray declaringRelativeColorimetric()
{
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
        const auto light = [&](int ink) { return quint16((65535 - in[ink]) * (65535.0 - in[3]) / 65535.0 + 0.5); };
        srgb[0] = light(1);
        srgb[1] = light(0);
        srgb[2] = light(2);
    }});
}

QByteArray srgb()
{
    return saved(cmsCreate_sRGBProfile());
}

QByteArray proPhoto()
{
    const cmsCIExyYTRIPLE romm{{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};
    cmsToneCurve *curve = cmsBuildGamma(nullptr, 1.8);
    cmsToneCurve *curves[] = {curve, curve, curve};
    const QByteArray bytes = saved(cmsCreateRGBProfile(cmsD50_xyY(), &romm, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

} // namespace testprofiles
