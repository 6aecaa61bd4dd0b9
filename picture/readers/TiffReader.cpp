#include "ByteReader.h"
#include "LcmsHandle.h"
#include "Readers.h"
#include "Reasons.h"

#include <QCoreApplication>
#include <QIODevice>

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

// TIFF through libtiff, reading only the strips or tiles that cover the shown
// region. Grey, RGB, palette, CMYK and CIELab samples of 1 to 16 bits are
// taken as stored, which keeps unassociated alpha exact, gives CMYK to the
// colour conversion with its profile, rounds deeper samples and palette
// entries to the nearest 8-bit level (libtiff's RGBA interface cuts palette
// entries), and reads depths such as 12 bits and signed samples that the
// interface refuses or misreads. Everything else that interface knows (YCbCr
// and JPEG-in-TIFF, old-style JPEG, LogLuv, ...) goes through it.
namespace picture {

namespace {

const QString Format = QStringLiteral("TIFF");

// A strip or tile as stored, the same decoded, and the RGBA interface's band
// of rows are the buffers a TIFF costs, each at most MemoryRule::OneBuffer.
constexpr qint64 ChunkLimit = MemoryRule::OneBuffer;

struct Session
{
    QIODevice *file = nullptr;
    qint64 fileSize = 0;
    QString error;
    // Once pixels are being decoded, a warning (libjpeg's "corrupt data", an
    // LZW strip without its end code) means the pixels are not the file's own.
    bool decoding = false;
};

tmsize_t readProc(thandle_t handle, void *buffer, tmsize_t size)
{
    return static_cast<Session *>(handle)->file->read(static_cast<char *>(buffer), size);
}

tmsize_t writeProc(thandle_t, void *, tmsize_t)
{
    return -1;
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence)
{
    QIODevice *file = static_cast<Session *>(handle)->file;
    const qint64 base = whence == SEEK_CUR ? file->pos() : whence == SEEK_END ? file->size() : 0;
    const qint64 target = base + qint64(offset);
    if (qint64(offset) < 0 || target < 0 || target > file->size() || !file->seek(target))
        return toff_t(-1);
    return toff_t(target);
}

int closeProc(thandle_t)
{
    return 0;
}

toff_t sizeProc(thandle_t handle)
{
    return toff_t(static_cast<Session *>(handle)->fileSize);
}

int mapProc(thandle_t, void **, toff_t *)
{
    return 0;
}

void unmapProc(thandle_t, void *, toff_t) {}

int onError(TIFF *, void *user, const char *, const char *format, va_list args)
{
    auto *session = static_cast<Session *>(user);
    if (session->error.isEmpty())
        session->error = QString::vasprintf(format, args);
    return 1;
}

int onWarning(TIFF *, void *user, const char *module, const char *format, va_list args)
{
    auto *session = static_cast<Session *>(user);
    // Old-style JPEG is deprecated, and old-style LZW to be converted, which
    // libtiff says as it starts to decode them; the pixels it then gives are
    // the file's own.
    if (std::strcmp(module, "OJPEGSetupDecode") == 0 || std::strcmp(module, "LZWPreDecode") == 0)
        return 1;
    if (session->decoding && session->error.isEmpty())
        session->error = QString::vasprintf(format, args);
    return 1;
}

struct TiffCloser
{
    void operator()(TIFF *tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

template <typename T>
T field(TIFF *tif, ttag_t tag, T fallback)
{
    T value = fallback;
    TIFFGetFieldDefaulted(tif, tag, &value);
    return value;
}

// The grid of strips (full-width chunks of rowsPerStrip rows) or tiles.
struct Layout
{
    quint32 width = 0, height = 0;
    quint16 bits = 0, samples = 0, photometric = 0, sampleFormat = 0;
    bool planar = false, tiled = false;
    quint32 chunkWidth = 0, chunkHeight = 0;

    quint32 chunkIndex(TIFF *tif, quint32 x, quint32 y, quint16 plane) const
    {
        return tiled ? TIFFComputeTile(tif, x, y, 0, plane) : TIFFComputeStrip(tif, y, plane);
    }
    qint64 chunkBytes(TIFF *tif) const { return tiled ? qint64(TIFFTileSize64(tif)) : qint64(TIFFStripSize64(tif)); }
    qint64 rowBytes(TIFF *tif) const { return tiled ? qint64(TIFFTileRowSize64(tif)) : qint64(TIFFScanlineSize64(tif)); }
    quint32 firstChunkX(quint32 x) const { return x / chunkWidth * chunkWidth; }
    quint32 firstChunkY(quint32 y) const { return y / chunkHeight * chunkHeight; }
};

Layout layoutOf(TIFF *tif)
{
    Layout layout;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &layout.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &layout.height);
    layout.bits = field<quint16>(tif, TIFFTAG_BITSPERSAMPLE, 1);
    layout.samples = field<quint16>(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    layout.sampleFormat = field<quint16>(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    layout.planar = field<quint16>(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == PLANARCONFIG_SEPARATE;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &layout.photometric);
    layout.tiled = TIFFIsTiled(tif);
    if (layout.tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &layout.chunkWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &layout.chunkHeight);
    } else {
        layout.chunkWidth = layout.width;
        layout.chunkHeight = std::min(field<quint32>(tif, TIFFTAG_ROWSPERSTRIP, layout.height), layout.height);
    }
    return layout;
}

// Checks, before anything is decoded, that every strip or tile the region
// needs is within the file and within the memory budget. `whole`: each chunk
// is decoded whole, in every plane at once, as libtiff's RGBA interface does;
// otherwise a strip is decoded only down to the region's last row in it.
QString checkChunks(TIFF *tif, const Session &session, const Layout &layout, const QRect &region, quint16 planes,
                    bool whole)
{
    if (layout.chunkWidth == 0 || layout.chunkHeight == 0)
        return reasons::damaged(Format, QCoreApplication::translate("picture", "its strips or tiles have no size"));
    for (quint32 y = layout.firstChunkY(region.top()); y <= quint32(region.bottom()); y += layout.chunkHeight) {
        const qint64 rows = std::min<qint64>(region.bottom() + 1, qint64(y) + layout.chunkHeight) - y;
        const qint64 decoded = whole ? layout.chunkBytes(tif) * planes
                               : layout.tiled ? layout.chunkBytes(tif) : layout.rowBytes(tif) * rows;
        if (QString refusal = MemoryRule::onTrust(layout.width, layout.height, decoded, ChunkLimit);
            !refusal.isEmpty())
            return refusal;
        for (quint32 x = layout.firstChunkX(region.left()); x <= quint32(region.right()); x += layout.chunkWidth) {
            for (quint16 plane = 0; plane < planes; ++plane) {
                const quint32 index = layout.chunkIndex(tif, x, y, plane);
                if (index >= (layout.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif)))
                    return reasons::damaged(
                        Format, QCoreApplication::translate("picture", "a strip or tile is missing"));
                const qint64 offset = qint64(TIFFGetStrileOffset(tif, index));
                const qint64 bytes = qint64(TIFFGetStrileByteCount(tif, index));
                if (QString refusal = MemoryRule::onTrust(layout.width, layout.height, bytes, ChunkLimit);
                    !refusal.isEmpty())
                    return refusal;
                if (offset < 0 || bytes < 0 || offset + bytes > session.fileSize)
                    return reasons::incomplete();
            }
        }
    }
    return {};
}

// Why decoding a strip or tile failed. Group 3 fax coding begins every row
// with an end-of-line code, which some fax software leaves out; libtiff 4.5
// cannot find the rows of such a file, which is whole all the same, so it is
// refused as that kind of file rather than as damaged. Its first code then
// begins within the first 11 bits, where an end-of-line code has only zeros
// (fill bits before it are zeros too).
QString decodeFailure(TIFF *tif, const Session &session, const Layout &layout, quint32 index)
{
    std::array<quint8, 2> start{};
    if (field<quint16>(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE) == COMPRESSION_CCITTFAX3
        && (layout.tiled ? TIFFReadRawTile(tif, index, start.data(), 2) : TIFFReadRawStrip(tif, index, start.data(), 2)) == 2) {
        if (field<quint16>(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) == FILLORDER_LSB2MSB)
            TIFFReverseBits(start.data(), 2);
        if ((start[0] << 8 | start[1]) >> 5 != 0)
            return QCoreApplication::translate("picture",
                "it is a fax TIFF (Group 3) whose rows have no end-of-line codes, which this "
                "program cannot read.");
    }
    return reasons::damaged(Format, session.error);
}

// One of the file's pixel kinds whose samples are taken as stored.
struct SampleKind
{
    int colours = 0;          // 1 grey or palette index, 3 RGB or Lab, 4 CMYK; 0 when not such a kind
    bool alpha = false;       // the first extra sample is alpha
    bool associated = false;  // ... premultiplied into the colours
    bool palette = false;     // the one colour sample indexes the colour map
    // Grey or RGB samples in two's complement, shown as offset binary: the
    // most negative value black, the most positive white.
    bool signedSamples = false;
};

SampleKind sampleKindOf(TIFF *tif, const Layout &layout)
{
    SampleKind kind;
    switch (layout.photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
        kind.colours = 1;
        break;
    case PHOTOMETRIC_PALETTE:
        kind.colours = 1;
        kind.palette = true;
        break;
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
        kind.colours = 3;
        break;
    case PHOTOMETRIC_SEPARATED:
        if (field<quint16>(tif, TIFFTAG_INKSET, INKSET_CMYK) == INKSET_CMYK)
            kind.colours = 4;
        break;
    default:
        break;
    }
    const bool lab = layout.photometric == PHOTOMETRIC_CIELAB || layout.photometric == PHOTOMETRIC_ICCLAB;
    // Lab's signed a* and b* are its own matter, see LabToSrgb.
    kind.signedSamples = layout.sampleFormat == SAMPLEFORMAT_INT && !lab && !kind.palette && kind.colours != 4;
    const bool integers = layout.sampleFormat == SAMPLEFORMAT_UINT || (lab && layout.sampleFormat == SAMPLEFORMAT_INT)
                          || kind.signedSamples;
    if (kind.colours == 0 || layout.samples < kind.colours || layout.bits < 1 || layout.bits > 16 || !integers
        || (lab && layout.bits != 8 && layout.bits != 16))
        return {};

    quint16 extraCount = 0;
    quint16 *extraTypes = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) && extraCount > 0
        && layout.samples > kind.colours) {
        kind.alpha = extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA;
        kind.associated = extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
    } else if (extraCount == 0 && layout.photometric == PHOTOMETRIC_RGB && layout.samples == 4) {
        // An untagged fourth sample: libtiff and common readers take it as associated alpha.
        kind.alpha = kind.associated = true;
    }
    return kind;
}

// Reads `channels` samples a pixel of the region as stored, a band of rows
// at a time (those of one row of strips or tiles), and hands each band to
// `band(first, rows, samples)`: `first` counted from the region's top, the
// samples row after row. Only one band's samples are held at once.
template<typename Band>
QString readSamples(TIFF *tif, Session &session, const Layout &layout, const QRect &region, int channels, Band band)
{
    const quint16 planes = layout.planar ? quint16(channels) : 1;
    if (QString problem = checkChunks(tif, session, layout, region, planes, false); !problem.isEmpty())
        return problem;
    std::vector<quint16> samples;
    const qint64 rowBytes = layout.rowBytes(tif);
    std::vector<quint8> buffer;
    session.decoding = true;
    for (quint32 y0 = layout.firstChunkY(region.top()); y0 <= quint32(region.bottom()); y0 += layout.chunkHeight) {
        const quint32 top = std::max(y0, quint32(region.top()));
        const quint32 end = std::min({y0 + layout.chunkHeight, quint32(region.bottom()) + 1, layout.height});
        samples.assign(size_t(region.width()) * (end - top) * channels, 0);
        for (quint32 x0 = layout.firstChunkX(region.left()); x0 <= quint32(region.right()); x0 += layout.chunkWidth) {
            const quint32 left = std::max(x0, quint32(region.left()));
            const quint32 right = std::min(x0 + layout.chunkWidth, quint32(region.right()) + 1);
            for (quint16 plane = 0; plane < planes; ++plane) {
                const quint32 index = layout.chunkIndex(tif, x0, y0, plane);
                // A strip is decoded only down to the region's last row in it.
                const qint64 wanted = layout.tiled ? layout.chunkBytes(tif) : rowBytes * (end - y0);
                buffer.resize(size_t(wanted));
                const tmsize_t got = layout.tiled ? TIFFReadEncodedTile(tif, index, buffer.data(), wanted)
                                                  : TIFFReadEncodedStrip(tif, index, buffer.data(), wanted);
                if (!session.error.isEmpty())
                    return decodeFailure(tif, session, layout, index);
                if (got < rowBytes * (end - y0))
                    return reasons::damaged(
                        Format, QCoreApplication::translate("picture", "a strip or tile is shorter than its rows"));
                for (quint32 y = top; y < end; ++y) {
                    const quint8 *row = buffer.data() + rowBytes * (y - y0);
                    quint16 *to = samples.data() + (size_t(y - top) * region.width() + (left - region.left())) * channels;
                    // Bytes side by side, as nearly every TIFF holds them:
                    // taken without asking each sample how it is stored.
                    if (!layout.planar && layout.bits == 8) {
                        const quint8 *from = row + quint64(left - x0) * layout.samples;
                        for (quint32 x = left; x < right; ++x, to += channels, from += layout.samples)
                            std::copy_n(from, channels, to);
                        continue;
                    }
                    for (quint32 x = left; x < right; ++x, to += channels) {
                        for (int c = layout.planar ? plane : 0; c < (layout.planar ? plane + 1 : channels); ++c) {
                            const quint64 at = layout.planar ? quint64(x - x0) : quint64(x - x0) * layout.samples + c;
                            quint16 value;
                            if (layout.bits == 16) {
                                value = reinterpret_cast<const quint16 *>(row)[at];
                            } else if (layout.bits == 8) {
                                value = row[at];
                            } else {
                                const quint64 bit = at * layout.bits;
                                const quint32 word = (quint32(row[bit / 8]) << 16)
                                                     | (bit / 8 + 1 < quint64(rowBytes) ? quint32(row[bit / 8 + 1]) << 8 : 0)
                                                     | (bit / 8 + 2 < quint64(rowBytes) ? quint32(row[bit / 8 + 2]) : 0);
                                value = quint16((word >> (24 - bit % 8 - layout.bits)) & ((1u << layout.bits) - 1));
                            }
                            to[c] = value;
                        }
                    }
                }
            }
        }
        band(int(top) - region.top(), int(end - top), samples);
    }
    return {};
}

quint8 toByte(quint32 value, quint32 max)
{
    if (max == 255)
        return quint8(value);
    return quint8((value * 255 + max / 2) / max);
}

// CIELab (signed a*, b*) or ICCLab (offset a*, b*) samples to sRGB. The
// values are relative to the file's white point: to XYZ with that white,
// adapted to the profile connection space's D50, then to sRGB by Little CMS.
// For the usual D65 white this is the plain XYZ-to-sRGB matrix.
struct LabToSrgb
{
    cmsCIEXYZ white = *cmsD50_XYZ();
    LcmsProfile xyz{cmsCreateXYZProfile()};
    LcmsProfile srgb{cmsCreate_sRGBProfile()};
    LcmsTransform transform{xyz && srgb ? cmsCreateTransform(xyz.get(), TYPE_XYZ_DBL, srgb.get(), TYPE_RGB_8,
                                                            INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE)
                                        : nullptr};
    bool signedAb;
    bool sixteenBits;
    double max;
    double abScale;

    LabToSrgb(TIFF *tif, const Layout &layout)
        : signedAb(layout.photometric == PHOTOMETRIC_CIELAB)
        , sixteenBits(layout.bits == 16)
        , max(layout.bits == 16 ? 65535 : 255)
        , abScale(layout.bits == 16 ? 256 : 1)
    {
        float *whitePoint = nullptr;
        if (TIFFGetField(tif, TIFFTAG_WHITEPOINT, &whitePoint) && whitePoint && whitePoint[1] > 0) {
            const cmsCIExyY xyY{whitePoint[0], whitePoint[1], 1.0};
            cmsxyY2XYZ(&white, &xyY);
        }
    }
    // False when Little CMS cannot make the conversion.
    bool ok() const { return bool(transform); }
    double ab(quint16 v) const
    {
        if (signedAb)
            return (sixteenBits ? double(qint16(v)) : double(qint8(quint8(v)))) / abScale;
        return double(v) / abScale - 128;
    }
    // The colour of one pixel's L*, a*, b*, its alpha kept.
    QRgb srgbOf(const quint16 *s, QRgb pixel) const
    {
        const cmsCIELab lab{s[0] * 100.0 / max, ab(s[1]), ab(s[2])};
        cmsCIEXYZ inWhite, inD50;
        cmsLab2XYZ(&white, &inWhite, &lab);
        cmsAdaptToIlluminant(&inD50, &white, cmsD50_XYZ(), &inWhite);
        quint8 rgb[3];
        cmsDoTransform(transform.get(), &inD50, rgb, 1);
        return qRgba(rgb[0], rgb[1], rgb[2], qAlpha(pixel));
    }
};

// A palette's red, green and blue levels by index: 16 bits an entry, rounded
// to 8. Some writers store 8-bit entries instead; a map with no entry above
// 255 is taken for one, as libtiff and ImageMagick take it. libtiff gives a
// map of 2^bits entries, so every index has its colour.
using ColourMap = std::array<std::vector<quint8>, 3>;

std::optional<ColourMap> colourMapOf(TIFF *tif, quint16 bits)
{
    std::array<quint16 *, 3> maps{};
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &maps[0], &maps[1], &maps[2]) || !maps[0] || !maps[1] || !maps[2])
        return std::nullopt;
    const quint32 entries = 1u << bits;
    quint32 max = 255;
    for (const quint16 *map : maps)
        if (std::any_of(map, map + entries, [](quint16 entry) { return entry > 255; }))
            max = 65535;
    ColourMap levels;
    for (size_t c = 0; c < 3; ++c) {
        levels[c].resize(entries);
        std::transform(maps[c], maps[c] + entries, levels[c].begin(), [max](quint16 entry) { return toByte(entry, max); });
    }
    return levels;
}

QString readStoredSamples(TIFF *tif, Session &session, const Layout &layout, const SampleKind &kind, StoredPicture &out)
{
    const int channels = kind.colours + (kind.alpha ? 1 : 0);
    const quint32 max = (1u << layout.bits) - 1;
    const bool cmyk = kind.colours == 4;
    const bool lab = layout.photometric == PHOTOMETRIC_CIELAB || layout.photometric == PHOTOMETRIC_ICCLAB;
    // Samples deeper than 8 bits stay deep where a profile converts them:
    // wide-gamut profiles spread one 8-bit step over several on screen.
    const bool deep = layout.bits > 8 && !out.iccProfile.isEmpty() && !lab && !kind.palette;
    out.model = cmyk ? ColourModel::Cmyk : kind.colours == 1 && !kind.palette ? ColourModel::Grey : ColourModel::Rgb;
    const std::optional<ColourMap> colourMap = kind.palette ? colourMapOf(tif, layout.bits) : std::nullopt;
    if (kind.palette && !colourMap)
        return reasons::damaged(Format, QCoreApplication::translate("picture", "its colour map is missing"));
    // Signed samples of more than 8 bits are shown as offset binary, the most
    // negative black; signed bytes as the bytes they are, as ImageMagick and
    // Pillow show both.
    const quint32 signBit = kind.signedSamples && layout.bits > 8 ? 1u << (layout.bits - 1) : 0;
    if (QString refusal = out.allocate(deep ? QImage::Format_RGBA64 : cmyk ? QImage::Format_RGBA8888 : QImage::Format_ARGB32); !refusal.isEmpty())
        return refusal;
    // Four samples of `max` into one pixel of the pixels' format.
    const auto store = [&](quint8 *line, int x, const std::array<quint32, 4> &v) {
        if (deep) {
            for (int c = 0; c < 4; ++c)
                reinterpret_cast<quint16 *>(line)[x * 4 + c] = quint16((v[c] * 65535ull + max / 2) / max);
        } else if (cmyk) {
            for (int c = 0; c < 4; ++c)
                line[x * 4 + c] = toByte(v[c], max);
        } else {
            reinterpret_cast<QRgb *>(line)[x] = qRgba(toByte(v[0], max), toByte(v[1], max), toByte(v[2], max), toByte(v[3], max));
        }
    };
    std::optional<LabToSrgb> labToSrgb;
    if (lab)
        labToSrgb.emplace(tif, layout);
    // Plain 8-bit RGB, with or without a straight alpha, needs no more than
    // its samples put in order.
    const bool plainRgb = kind.colours == 3 && !lab && !signBit && !kind.associated && !deep && max == 255;
    const auto band = [&](int first, int rows, const std::vector<quint16> &samples) {
        for (int y = 0; y < rows; ++y) {
            quint8 *line = out.pixels.scanLine(first + y);
            if (plainRgb) {
                const quint16 *s = samples.data() + size_t(y) * out.region.width() * channels;
                for (int x = 0; x < out.region.width(); ++x, s += channels)
                    reinterpret_cast<QRgb *>(line)[x] = qRgba(s[0], s[1], s[2], kind.alpha ? s[3] : 255);
                continue;
            }
            for (int x = 0; x < out.region.width(); ++x) {
                const quint16 *s = samples.data() + (size_t(y) * out.region.width() + x) * channels;
                if (cmyk) {
                    store(line, x, {s[0], s[1], s[2], s[3]});
                    continue;
                }
                const quint32 alpha = kind.alpha ? s[kind.colours] : max;
                if (colourMap) {
                    const ColourMap &levels = *colourMap;
                    reinterpret_cast<QRgb *>(line)[x] =
                        qRgba(levels[0][s[0]], levels[1][s[0]], levels[2][s[0]], toByte(alpha, max));
                    continue;
                }
                quint32 colour[3];
                for (int c = 0; c < kind.colours; ++c) {
                    quint32 value = s[c] ^ signBit;
                    if (layout.photometric == PHOTOMETRIC_MINISWHITE)
                        value = max - value;
                    if (kind.associated)
                        value = alpha == 0 ? 0 : std::min<quint32>(max, (value * max + alpha / 2) / alpha);
                    colour[c] = value;
                }
                const int last = kind.colours - 1;
                store(line, x, {colour[0], colour[std::min(1, last)], colour[last], alpha});
                if (labToSrgb && labToSrgb->ok()) {
                    QRgb &pixel = reinterpret_cast<QRgb *>(line)[x];
                    pixel = labToSrgb->srgbOf(s, pixel);
                }
            }
        }
    };
    if (QString problem = readSamples(tif, session, layout, out.region, channels, band); !problem.isEmpty())
        return problem;
    if (lab) {
        // Without the conversion the samples mean nothing on screen.
        if (!labToSrgb->ok())
            return QCoreApplication::translate(
                "picture", "the TIFF picture's CIELab colours cannot be converted to sRGB.");
        out.iccProfile.clear();  // the pixels are sRGB now
    }
    return {};
}

// The RGBA interface premultiplies whatever alpha it gives.
int unpremultiplied(int colour, int alpha)
{
    return alpha == 0 ? 0 : std::min(255, (colour * 255 + alpha / 2) / alpha);
}

// libtiff's RGBA interface, in bands of rows across the region's chunks. Its
// own orientation handling is switched off: the Orientation tag is applied
// once, with the picture's others, after reading.
QString readThroughRgba(TIFF *tif, Session &session, const Layout &layout, StoredPicture &out)
{
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message))
        return QCoreApplication::translate(
            "picture", "the TIFF picture in it is of a kind this program does not read (%1).")
            .arg(QString::fromLocal8Bit(message));
    const quint16 planes = layout.planar ? layout.samples : 1;
    if (QString problem = checkChunks(tif, session, layout, out.region, std::min<quint16>(planes, 4), true);
        !problem.isEmpty())
        return problem;

    TIFFRGBAImage image;
    if (!TIFFRGBAImageBegin(&image, tif, 1, message))
        return reasons::damaged(Format, QString::fromLocal8Bit(message));
    image.orientation = ORIENTATION_TOPLEFT;
    image.req_orientation = ORIENTATION_TOPLEFT;
    // libtiff offsets the first column only in whole bytes a pixel, so bands
    // start at column 0 for strips and at a tile's edge for tiles.
    image.col_offset = layout.tiled ? layout.firstChunkX(out.region.left()) : 0;
    const quint32 width = quint32(out.region.right()) + 1 - image.col_offset;
    quint16 subH = 1, subV = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &subH, &subV);
    // Subsampled YCbCr rows come in groups that a band must not split.
    const quint32 group = layout.photometric == PHOTOMETRIC_YCBCR ? std::max<quint16>(subV, 1) : 1;
    const quint32 firstRow = quint32(out.region.top()) / group * group;
    const qint64 bandRows = std::max<qint64>(group, ChunkLimit / (qint64(width) * 4) / group * group);
    QString refusal = MemoryRule::onTrust(layout.width, layout.height, qint64(width) * 4 * group, ChunkLimit);
    if (refusal.isEmpty())
        refusal = out.allocate();
    if (!refusal.isEmpty()) {
        TIFFRGBAImageEnd(&image);
        return refusal;
    }

    out.model = ColourModel::Rgb;
    std::vector<quint32> raster;
    session.decoding = true;
    QString problem;
    for (quint32 row = firstRow; row <= quint32(out.region.bottom()) && problem.isEmpty(); row += quint32(bandRows)) {
        const quint32 rows = std::min<quint32>(quint32(bandRows), quint32(out.region.bottom()) + 1 - row);
        raster.assign(size_t(width) * rows, 0);
        image.row_offset = int(row);
        if (!TIFFRGBAImageGet(&image, raster.data(), width, rows) || !session.error.isEmpty()) {
            problem = reasons::damaged(Format, session.error);
            break;
        }
        for (quint32 y = std::max(row, quint32(out.region.top())); y < row + rows; ++y) {
            const quint32 *from = raster.data() + size_t(y - row) * width + (out.region.left() - image.col_offset);
            auto *to = reinterpret_cast<QRgb *>(out.pixels.scanLine(int(y) - out.region.top()));
            for (int x = 0; x < out.region.width(); ++x) {
                const quint32 p = from[x];
                const int a = TIFFGetA(p);
                to[x] = qRgba(unpremultiplied(TIFFGetR(p), a), unpremultiplied(TIFFGetG(p), a),
                              unpremultiplied(TIFFGetB(p), a), a);
            }
        }
    }
    TIFFRGBAImageEnd(&image);
    return problem;
}

// Whether the file ends before the first directory it points to: a cut file
// loses its directory first, as writers put it after the pixels.
bool directoryCutOff(QIODevice &file, qint64 fileSize)
{
    if (!file.seek(0))
        return true;
    const QByteArray head = file.read(16);
    if (head.size() < 8)
        return true;
    const ByteReader fields(head, head.startsWith("II") ? ByteReader::Order::LittleEndian : ByteReader::Order::BigEndian);
    const bool big = fields.u16At(2) == 43;
    if (big && head.size() < 16)
        return true;
    const quint64 directory = big ? fields.readAt(8, 8) : fields.u32At(4);
    return directory + (big ? 8 : 2) > quint64(fileSize);
}

} // namespace

QString readTiff(QIODevice &file, const QRect &wanted, StoredPicture &out)
{
    Session session;
    session.file = &file;
    session.fileSize = file.size();
    if (!file.seek(0))
        return reasons::incomplete();

    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, onError, &session);
    TIFFOpenOptionsSetWarningHandlerExtR(options, onWarning, &session);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, ChunkLimit);
    // "m": no memory mapping, every byte comes through `file`; "O": strip and
    // tile offsets are read as needed, not all at once for a huge picture.
    TiffHandle tif(TIFFClientOpenExt("picture", "rmO", &session, readProc, writeProc, seekProc, closeProc, sizeProc,
                                     mapProc, unmapProc, options));
    TIFFOpenOptionsFree(options);
    if (!tif)
        return directoryCutOff(file, session.fileSize) ? reasons::incomplete() : reasons::damaged(Format, session.error);

    const Layout layout = layoutOf(tif.get());
    if (layout.width == 0 || layout.height == 0 || !session.error.isEmpty())
        return reasons::damaged(
            Format, session.error.isEmpty() ? QCoreApplication::translate("picture", "it has no size") : session.error);
    // Only the strips or tiles under the shown part are read, so any size QSize holds opens.
    if (layout.width > quint32(std::numeric_limits<int>::max()) || layout.height > quint32(std::numeric_limits<int>::max()))
        return MemoryRule::pixels(layout.width, layout.height, qint64(std::numeric_limits<int>::max()));

    out.locate(QSize(int(layout.width), int(layout.height)),
               orientationFromTag(field<quint16>(tif.get(), TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT)), wanted);
    quint32 profileSize = 0;
    void *profile = nullptr;
    if (TIFFGetField(tif.get(), TIFFTAG_ICCPROFILE, &profileSize, &profile) && profile)
        out.iccProfile = QByteArray(static_cast<const char *>(profile), int(profileSize));

    const SampleKind kind = sampleKindOf(tif.get(), layout);
    return kind.colours ? readStoredSamples(tif.get(), session, layout, kind, out)
                        : readThroughRgba(tif.get(), session, layout, out);
}

} // namespace picture
