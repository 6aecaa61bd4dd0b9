#include "ColourProfile.h"

#include <lcms2.h>

#include <memory>
#include <type_traits>

namespace picture {

namespace {

// Little CMS reports a broken profile through its context; the profile is then
// ignored, so the report needs to go nowhere.
void ignoreLcmsError(cmsContext, cmsUInt32Number, const char *) {}

struct LcmsDeleter
{
    void operator()(cmsContext context) const { cmsDeleteContext(context); }
};
struct ProfileDeleter
{
    void operator()(void *profile) const { cmsCloseProfile(profile); }
};
struct TransformDeleter
{
    void operator()(void *transform) const { cmsDeleteTransform(transform); }
};
using Context = std::unique_ptr<std::remove_pointer_t<cmsContext>, LcmsDeleter>;
using Profile = std::unique_ptr<void, ProfileDeleter>;
using Transform = std::unique_ptr<void, TransformDeleter>;

// How Little CMS is to read one pixel of the model, and which profiles fit it.
struct Layout
{
    cmsUInt32Number format;
    cmsColorSpaceSignature space;
};

Layout layoutOf(ColourModel model)
{
    switch (model) {
    case ColourModel::Rgb:
        return {TYPE_BGRA_8, cmsSigRgbData};  // Format_ARGB32's bytes on a little-endian machine
    case ColourModel::Grey:
        // The blue byte stands for the grey; green, red and alpha are skipped.
        return {COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(3), cmsSigGrayData};
    case ColourModel::Cmyk:
        return {TYPE_CMYK_8, cmsSigCmykData};
    case ColourModel::CmykInverted:
        return {TYPE_CMYK_8_REV, cmsSigCmykData};
    }
    return {TYPE_BGRA_8, cmsSigRgbData};
}

bool isCmyk(ColourModel model)
{
    return model == ColourModel::Cmyk || model == ColourModel::CmykInverted;
}

// A transform from the embedded profile to sRGB, or none when the profile is
// unreadable, describes other pixels than the reader gave, or cannot convert.
Transform transformToSrgb(cmsContext context, const QByteArray &icc, ColourModel model)
{
    const Profile source(cmsOpenProfileFromMemTHR(context, icc.constData(), cmsUInt32Number(icc.size())));
    if (!source)
        return nullptr;
    const Layout layout = layoutOf(model);
    if (cmsGetColorSpace(source.get()) != layout.space)
        return nullptr;
    const Profile srgb(cmsCreate_sRGBProfileTHR(context));
    // Perceptual, as colour-managed viewers show photographs; matrix profiles
    // have no other and convert colorimetrically.
    return Transform(cmsCreateTransformTHR(context, source.get(), layout.format, srgb.get(), TYPE_BGRA_8,
                                           INTENT_PERCEPTUAL, 0));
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
    if (!stored.iccProfile.isEmpty()) {
        const Context context(cmsCreateContext(nullptr, nullptr));
        cmsSetLogErrorHandlerTHR(context.get(), ignoreLcmsError);
        const Transform transform = transformToSrgb(context.get(), stored.iccProfile, stored.model);
        if (transform) {
            QImage out(pixels.size(), QImage::Format_ARGB32);
            for (int y = 0; y < pixels.height(); ++y) {
                cmsDoTransform(transform.get(), pixels.constScanLine(y), out.scanLine(y), cmsUInt32Number(pixels.width()));
                // The transform writes colour only; transparency is the stored one.
                const auto *in = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
                auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
                for (int x = 0; x < pixels.width(); ++x)
                    line[x] = isCmyk(stored.model) ? (line[x] | 0xFF000000u)
                                                   : ((line[x] & 0x00FFFFFFu) | (in[x] & 0xFF000000u));
            }
            return out;
        }
    }
    if (isCmyk(stored.model))
        return plainCmyk(pixels, stored.model == ColourModel::CmykInverted);
    return pixels.convertToFormat(QImage::Format_ARGB32);
}

} // namespace picture
