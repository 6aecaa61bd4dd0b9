#include "ColourProfile.h"

#include "ChannelTables.h"
#include "InHalves.h"
#include "LargeImage.h"
#include "LcmsHandle.h"

#include <memory>
#include <mutex>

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

// Tables for a profile whose conversion is a sum of its channels: a grey
// one, whatever it holds, and an RGB one made of curves and a matrix.
std::optional<ChannelTables> channelTables(cmsContext context, cmsHPROFILE source, ColourModel model, bool deep)
{
    const bool grey = model == ColourModel::Grey;
    if (isCmyk(model) || (!grey && !cmsIsMatrixShaper(source)))
        return std::nullopt;
    return ChannelTables::make(context, source, intentOf(source), grey, deep);
}

// A transform from the embedded profile to sRGB, for profiles whose channels
// do not simply add up (CMYK, RGB tables). Unoptimised, every pixel goes
// through the profiles' own curves, matrices and tables at 16 bits a sample
// and more: optimised, Little CMS would fold the conversion into tables
// sampled for 8-bit pixels, several levels off at saturated colours and in
// the shadows. No black point compensation beyond what Little CMS applies
// itself (a version 4 profile's perceptual black), as ImageMagick's -profile
// does. Without a cache, threads may share it.
LcmsTransform transformToSrgb(cmsContext context, cmsHPROFILE source, ColourModel model, bool deep)
{
    const LcmsProfile srgb(cmsCreate_sRGBProfileTHR(context));
    if (!srgb)
        return nullptr;
    return LcmsTransform(cmsCreateTransformTHR(context, source, layoutOf(model, deep).format, srgb.get(), TYPE_BGRA_8,
                                               intentOf(source), cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
}

// Work on a picture's rows, on both processors where it has enough pixels to
// be worth a thread: the builder's bands of a held decode, a quarter of a
// million pixels, are; a move's part, the size of the box, is converted on
// the reader alone.
template <typename Work>
void overRows(const QImage &pixels, const Work &work)
{
    constexpr qint64 WorthAThread = 1 << 16;
    if (qint64(pixels.width()) * pixels.height() < WorthAThread)
        work(0, pixels.height());
    else
        inHalves(pixels.height(), work);
}

// What converting by one profile takes, made for one kind of pixels: its
// channel tables, or else a Little CMS transform; neither where the profile
// is unreadable, describes other pixels, or cannot convert.
struct Conversion
{
    LcmsContext context;  // first, so that it outlives the transform made in it
    std::optional<ChannelTables> tables;
    LcmsTransform transform;
};

std::shared_ptr<const Conversion> makeConversion(const QByteArray &iccProfile, ColourModel model, bool deep)
{
    auto conversion = std::make_shared<Conversion>();
    conversion->context.reset(cmsCreateContext(nullptr, nullptr));
    const cmsContext context = conversion->context.get();
    if (!context)
        return conversion;
    cmsSetLogErrorHandlerTHR(context, ignoreLcmsError);
    const LcmsProfile source(cmsOpenProfileFromMemTHR(context, iccProfile.constData(), cmsUInt32Number(iccProfile.size())));
    if (!source || cmsGetColorSpace(source.get()) != layoutOf(model, deep).space)
        return conversion;
    conversion->tables = channelTables(context, source.get(), model, deep);
    if (!conversion->tables)
        conversion->transform = transformToSrgb(context, source.get(), model, deep);
    return conversion;
}

// The conversion last made is kept for the next: the builder converts a held
// decode a band at a time, and making the same tables again for every band
// took longer than converting a 12-megapixel photo's pixels.
std::shared_ptr<const Conversion> conversionFor(const QByteArray &iccProfile, ColourModel model, bool deep)
{
    struct Made
    {
        QByteArray profile;
        ColourModel model;
        bool deep;
        std::shared_ptr<const Conversion> conversion;
    };
    static std::mutex mutex;
    static Made last;
    const std::lock_guard lock(mutex);
    if (!last.conversion || last.profile != iccProfile || last.model != model || last.deep != deep)
        last = {iccProfile, model, deep, makeConversion(iccProfile, model, deep)};
    return last.conversion;
}

// The pixels in sRGB by the embedded profile, taking them over where they
// can be converted in place; a null picture, and the pixels as they were,
// where the profile cannot convert them.
QImage converted(QImage &pixels, ColourModel model, const QByteArray &iccProfile)
{
    const std::shared_ptr<const Conversion> conversion = conversionFor(iccProfile, model, isDeep(pixels));
    if (const std::optional<ChannelTables> &tables = conversion->tables) {
        // Each pixel is read before it is written, in the same place.
        const bool inPlace = pixels.format() == QImage::Format_ARGB32 && pixels.isDetached();
        QImage out = inPlace ? std::move(pixels) : largeImage(pixels.size(), QImage::Format_ARGB32);
        if (out.isNull())
            return {};
        const QImage &in = inPlace ? out : pixels;
        // Taken once: a QImage's own scanLine() may not be called from two threads.
        uchar *const bits = out.bits();
        const qsizetype stride = out.bytesPerLine();
        overRows(in, [&](int top, int bottom) { tables->convert(in, bits, stride, top, bottom); });
        return out;
    }
    cmsHTRANSFORM const transform = conversion->transform.get();
    QImage out = transform ? largeImage(pixels.size(), QImage::Format_ARGB32) : QImage();
    if (out.isNull())
        return {};
    uchar *const bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    const QImage bytes = shallow(pixels, model);
    overRows(pixels, [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y) {
            auto *line = reinterpret_cast<QRgb *>(bits + y * stride);
            cmsDoTransform(transform, pixels.constScanLine(y), line, cmsUInt32Number(pixels.width()));
            // The transform writes colour only; transparency is the stored one.
            const auto *in = reinterpret_cast<const QRgb *>(bytes.constScanLine(y));
            for (int x = 0; x < pixels.width(); ++x)
                line[x] = isCmyk(model) ? (line[x] | 0xFF000000u)
                                               : ((line[x] & 0x00FFFFFFu) | (in[x] & 0xFF000000u));
        }
    });
    return out;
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

QImage toSrgb(QImage pixels, ColourModel model, const QByteArray &iccProfile)
{
    if (!iccProfile.isEmpty())
        if (QImage out = converted(pixels, model, iccProfile); !out.isNull())
            return out;
    const QImage bytes = shallow(pixels, model);
    if (isCmyk(model))
        return plainCmyk(bytes, model == ColourModel::CmykInverted);
    return bytes.convertToFormat(QImage::Format_ARGB32);
}

} // namespace picture
