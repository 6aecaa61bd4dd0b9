#include "ColourProfile.h"

#include "LcmsHandle.h"

namespace picture {

namespace {

// Little CMS reports a broken profile through its context; the profile is then
// ignored, so the report needs to go nowhere.
void ignoreLcmsError(cmsContext, cmsUInt32Number, const char *) {}

// How Little CMS is to read one pixel of the model, and which profiles fit it.
struct Layout
{
    cmsUInt32Number format;
    cmsColorSpaceSignature space;
};

Layout layoutOf(ColourModel model, bool deep)
{
    switch (model) {
    case ColourModel::Rgb:
        // Format_ARGB32's bytes on a little-endian machine; Format_RGBA64's halfwords.
        return {cmsUInt32Number(deep ? TYPE_RGBA_16 : TYPE_BGRA_8), cmsSigRgbData};
    case ColourModel::Grey:
        // ARGB32's blue byte or RGBA64's red halfword stands for the grey;
        // the other three samples are skipped.
        return {cmsUInt32Number(COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(deep ? 2 : 1) | EXTRA_SH(3)), cmsSigGrayData};
    case ColourModel::Cmyk:
        return {cmsUInt32Number(deep ? TYPE_CMYK_16 : TYPE_CMYK_8), cmsSigCmykData};
    case ColourModel::CmykInverted:
        return {cmsUInt32Number(deep ? TYPE_CMYK_16_REV : TYPE_CMYK_8_REV), cmsSigCmykData};
    }
    return {TYPE_BGRA_8, cmsSigRgbData};
}

bool isCmyk(ColourModel model)
{
    return model == ColourModel::Cmyk || model == ColourModel::CmykInverted;
}

bool isDeep(const QImage &pixels)
{
    return pixels.format() == QImage::Format_RGBA64;
}

// The samples rounded to 8 bits, in the 8-bit layout of the model.
QImage shallow(const QImage &pixels, ColourModel model)
{
    if (!isDeep(pixels))
        return pixels;
    return pixels.convertToFormat(isCmyk(model) ? QImage::Format_RGBA8888 : QImage::Format_ARGB32);
}

// The intent the profile declares its colours are to be shown with, where it
// can convert by it; otherwise perceptual, whose table every table profile
// must hold (a matrix profile converts by any intent).
cmsUInt32Number intentOf(cmsHPROFILE profile)
{
    const cmsUInt32Number declared = cmsGetHeaderRenderingIntent(profile);
    if (declared <= INTENT_ABSOLUTE_COLORIMETRIC && cmsIsIntentSupported(profile, declared, LCMS_USED_AS_INPUT))
        return declared;
    return INTENT_PERCEPTUAL;
}

// A transform from the embedded profile to sRGB, or none when the profile is
// unreadable, describes other pixels than the reader gave, or cannot convert.
LcmsTransform transformToSrgb(cmsContext context, const QByteArray &icc, ColourModel model, bool deep)
{
    const LcmsProfile source(cmsOpenProfileFromMemTHR(context, icc.constData(), cmsUInt32Number(icc.size())));
    if (!source)
        return nullptr;
    const Layout layout = layoutOf(model, deep);
    if (cmsGetColorSpace(source.get()) != layout.space)
        return nullptr;
    const LcmsProfile srgb(cmsCreate_sRGBProfileTHR(context));
    if (!srgb)
        return nullptr;
    // Optimised, Little CMS would fold the conversion into tables sampled
    // for 8-bit pixels, several levels off at saturated colours and in the
    // shadows. Unoptimised, every pixel goes through the profiles' own
    // curves, matrices and tables at 16 bits a sample and more: only the
    // shown part is converted, so the cost does not show. No black point
    // compensation beyond what Little CMS applies itself (a version 4
    // profile's perceptual black), as ImageMagick's -profile does.
    return LcmsTransform(cmsCreateTransformTHR(context, source.get(), layout.format, srgb.get(), TYPE_BGRA_8,
                                               intentOf(source.get()), cmsFLAGS_NOOPTIMIZE));
}

// CMYK without a profile: each ink takes its share of the light, black of all three.
QImage plainCmyk(const QImage &pixels, bool inverted)
{
    QImage out(pixels.size(), QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar *in = pixels.constScanLine(y);
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x, in += 4) {
            const auto light = [inverted](uchar ink) { return inverted ? int(ink) : 255 - ink; };
            const int k = light(in[3]);
            const auto channel = [k](int l) { return (l * k + 127) / 255; };
            line[x] = qRgba(channel(light(in[0])), channel(light(in[1])), channel(light(in[2])), 255);
        }
    }
    return out;
}

} // namespace

QImage toSrgb(const StoredPicture &stored)
{
    const QImage &pixels = stored.pixels;
    const QImage bytes = shallow(pixels, stored.model);
    if (!stored.iccProfile.isEmpty()) {
        const LcmsContext context(cmsCreateContext(nullptr, nullptr));
        if (context)
            cmsSetLogErrorHandlerTHR(context.get(), ignoreLcmsError);
        const LcmsTransform transform =
            context ? transformToSrgb(context.get(), stored.iccProfile, stored.model, isDeep(pixels)) : nullptr;
        if (transform) {
            QImage out(pixels.size(), QImage::Format_ARGB32);
            for (int y = 0; y < pixels.height(); ++y) {
                cmsDoTransform(transform.get(), pixels.constScanLine(y), out.scanLine(y), cmsUInt32Number(pixels.width()));
                // The transform writes colour only; transparency is the stored one.
                const auto *in = reinterpret_cast<const QRgb *>(bytes.constScanLine(y));
                auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
                for (int x = 0; x < pixels.width(); ++x)
                    line[x] = isCmyk(stored.model) ? (line[x] | 0xFF000000u)
                                                   : ((line[x] & 0x00FFFFFFu) | (in[x] & 0xFF000000u));
            }
            return out;
        }
    }
    if (isCmyk(stored.model))
        return plainCmyk(bytes, stored.model == ColourModel::CmykInverted);
    return bytes.convertToFormat(QImage::Format_ARGB32);
}

} // namespace picture
