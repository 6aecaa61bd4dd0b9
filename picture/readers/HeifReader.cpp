#include "ByteReader.h"
#include "HeifLibrary.h"
#include "InHalves.h"
#include "Orientation.h"
#include "Readers.h"
#include "Reasons.h"
#include "RgbProfile.h"
#include "StoredDecode.h"
#include "heifgaps/HeifFrame.h"
#include "heifgaps/HeifPrimary.h"
#include "heifgaps/OneProcessor.h"
#include "heifgaps/YcbcrToRgb.h"

#include <QCoreApplication>
#include <QIODevice>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

namespace picture {
namespace {

// What libheif takes to decode a picture whole, as it hands it over: the
// decoder's frame and libheif's copy of it, then that copy and the RGB (or
// grey) planes libheif makes of it, each at the picture's own depth. An
// estimate kept above the peak growth measured with libheif 1.15, libde265
// and dav1d (bench/heif_input.sh, docs/limits.md), which tells only which
// pictures are cheap enough to decode without the check below.
qint64 decodeCost(qint64 pixels, bool deep, bool alpha)
{
    const qint64 perPixel = (deep ? 28 : 12) + (alpha ? (deep ? 4 : 2) : 0);
    return pixels * perPixel;
}

// What a decode by the decoder itself takes (HeifFrame): its frame, at most
// three samples a pixel (4:4:4) at the picture's depth, twice for HEVC
// (libde265 filters a picture with SAO into a second frame, as x265 codes
// them), its alpha frame the same way, and the decoder's bookkeeping about
// the frame; and the coded data twice (read from the file, and the decoder's
// copy). An estimate kept above the peak growth measured with libde265
// 1.0.11 and dav1d 1.0 (bench/heif_input.sh, docs/limits.md).
qint64 frameCost(qint64 pixels, bool deep, bool alpha, bool hevc, qint64 codedBytes)
{
    const int frames = hevc ? 2 : 1;
    const qint64 perPixel = frames * ((deep ? 6 : 3) + (alpha ? (deep ? 2 : 1) : 0)) + 1;
    return pixels * perPixel + 2 * codedBytes;
}

// The least coded data a picture that costs more than a header is believed
// for must have: a header claiming a large picture over a few bytes of data
// is refused before libheif allocates for it. For a picture of one flat colour
// heif-enc writes 267 bytes a megapixel at 4000 x 3000 (-q 50) and 228 at
// 10 000 x 10 000 (-q 10); avifenc at 4:2:0 and its coarsest quantizer 14.5
// and 18.3. This keeps a margin of more than 3 below the least of them.
constexpr qint64 MinCodedBytesPerMegapixel = 4;

// A tile's coded data, held twice (as read, and by its decoder), as one
// buffer the header sizes; a camera's 512 x 512 tile takes well under 1 MiB.
constexpr qint64 TileDataLimit = MemoryRule::OneBuffer / 2;

using Context = std::unique_ptr<heif_context, decltype(&heif_context_free)>;
using Handle = std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)>;
using Image = std::unique_ptr<heif_image, decltype(&heif_image_release)>;
using Options = std::unique_ptr<heif_decoding_options, decltype(&heif_decoding_options_free)>;
using Nclx = std::unique_ptr<heif_color_profile_nclx, decltype(&heif_nclx_color_profile_free)>;

struct Source
{
    QIODevice *file = nullptr;
    bool cutShort = false;  // a read past the end
};

Source &source(void *userdata)
{
    return *static_cast<Source *>(userdata);
}

const heif_reader SourceReader = {
    1,
    [](void *userdata) -> int64_t { return source(userdata).file->pos(); },
    [](void *data, size_t size, void *userdata) -> int {
        Source &s = source(userdata);
        s.cutShort = s.cutShort || s.file->read(static_cast<char *>(data), qint64(size)) != qint64(size);
        return s.cutShort ? -1 : 0;
    },
    [](int64_t position, void *userdata) -> int { return source(userdata).file->seek(position) ? 0 : -1; },
    // libheif also asks this about sizes past the end of a whole file.
    [](int64_t target, void *userdata) {
        return target <= source(userdata).file->size() ? heif_reader_grow_status_size_reached
                                                        : heif_reader_grow_status_size_beyond_eof;
    },
};

// What the file calls itself: AVIF where its ftyp box names an AVIF brand
// (the compact layout names it in the minor version), else HEIF.
QString formatOf(QIODevice &file)
{
    if (!file.seek(0))
        return QStringLiteral("HEIF");
    const QByteArray head = file.read(64);
    const qsizetype end = qMin<qsizetype>(ByteReader(head).u32At(0), head.size());
    for (qsizetype at = 8; head.mid(4, 4) == "ftyp" && at + 4 <= end; at += 4) {
        if (head.mid(at, 4) == "avif" || head.mid(at, 4) == "avis")
            return QStringLiteral("AVIF");
    }
    return QStringLiteral("HEIF");
}

QString cannotRead(QIODevice &file, const QString &detail)
{
    // Whole sentences, each with its own article, for the translations' sake.
    if (formatOf(file) == QLatin1String("AVIF"))
        return QCoreApplication::translate("picture", "it is an AVIF picture of a kind this program cannot read (%1).")
            .arg(detail);
    return QCoreApplication::translate("picture", "it is a HEIF picture of a kind this program cannot read (%1).")
        .arg(detail);
}

QString refusal(const heif_error &error, const Source &source)
{
    if (source.cutShort || error.subcode == heif_suberror_End_of_data || HeifPrimary::runsPastEnd(*source.file))
        return reasons::incomplete();
    const QString detail = QString::fromUtf8(error.message);
    if (error.code == heif_error_Unsupported_feature || error.code == heif_error_Unsupported_filetype)
        return cannotRead(*source.file, detail);
    if (error.code == heif_error_Memory_allocation_error)
        return reasons::noMemory();
    return reasons::damaged(QStringLiteral("HEIF"), detail);
}

// An nclx box names its colours by number. BT.709 primaries are sRGB's, and
// their coded values are taken as sRGB's as every browser takes them; other
// primaries (Display P3, BT.2020) become a profile with the transfer curve
// they name, or sRGB's where it names one a profile cannot hold (PQ, HLG).
QByteArray nclxProfile(const HeifLibrary &lib, const heif_image_handle *handle)
{
    heif_color_profile_nclx *raw = nullptr;
    const heif_error error = lib.heif_image_handle_get_nclx_color_profile(handle, &raw);
    // libheif hands over the profile also with an error, for primaries it does not know.
    const Nclx nclx(raw, lib.heif_nclx_color_profile_free);
    if (error.code != heif_error_Ok || !nclx)
        return {};
    if (nclx->color_primaries == heif_color_primaries_ITU_R_BT_709_5
        || nclx->color_primaries == heif_color_primaries_unspecified)
        return {};
    double gamma = SrgbCurve;
    switch (nclx->transfer_characteristics) {
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
        gamma = 2.2;
        break;
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
        gamma = 2.8;
        break;
    case heif_transfer_characteristic_linear:
        gamma = 1.0;
        break;
    default:
        break;
    }
    const Chromaticities colours{nclx->color_primary_white_x, nclx->color_primary_white_y,
                                 nclx->color_primary_red_x,   nclx->color_primary_red_y,
                                 nclx->color_primary_green_x, nclx->color_primary_green_y,
                                 nclx->color_primary_blue_x,  nclx->color_primary_blue_y};
    return rgbProfile(colours, gamma);
}

QByteArray profile(const HeifLibrary &lib, const heif_image_handle *handle)
{
    switch (lib.heif_image_handle_get_color_profile_type(handle)) {
    case heif_color_profile_type_prof:
    case heif_color_profile_type_rICC: {
        QByteArray icc(qsizetype(lib.heif_image_handle_get_raw_color_profile_size(handle)), Qt::Uninitialized);
        if (icc.isEmpty() || lib.heif_image_handle_get_raw_color_profile(handle, icc.data()).code != heif_error_Ok)
            return {};
        return icc;
    }
    case heif_color_profile_type_nclx:
        return nclxProfile(lib, handle);
    default:
        return {};
    }
}

// A sample of `bits` bits scaled to `depth` bits (8 or 16), the largest of
// the one to the largest of the other.
int toDepth(qint64 value, int bits, int depth)
{
    const qint64 max = (qint64(1) << bits) - 1;
    // Nearly every picture: a division for every sample took a fifth of a
    // 24-megapixel HEIC's read.
    if (bits == depth)
        return int(std::min(value, max));
    const qint64 top = (qint64(1) << depth) - 1;
    return int((std::min(value, max) * top + max / 2) / max);
}

// Writes `from` of a decoded picture into `into` at `at`, each pixel's red,
// green, blue and opacity given by `pixel(column, row)` at the depth of
// `into` (16 bits for Format_RGBA64, else 8).
template<typename Pixel>
void fill(QImage &into, QPoint at, QRect from, Pixel pixel)
{
    const bool deep = into.format() == QImage::Format_RGBA64;
    for (int y = 0; y < from.height(); ++y) {
        uchar *line = into.scanLine(at.y() + y);
        for (int x = 0; x < from.width(); ++x) {
            const std::array<int, 4> p = pixel(from.left() + x, from.top() + y);
            if (deep)
                reinterpret_cast<QRgba64 *>(line)[at.x() + x] = QRgba64::fromRgba64(p[0], p[1], p[2], p[3]);
            else
                reinterpret_cast<QRgb *>(line)[at.x() + x] = qRgba(p[0], p[1], p[2], p[3]);
        }
    }
}

// One plane of a decoded picture: samples of `bits` bits, in 16-bit words above 8.
struct Plane
{
    const uint8_t *data = nullptr;
    int stride = 0;
    int bits = 8;
    int width = 0;
    int height = 0;

    bool covers(QRect area) const { return data && width > area.right() && height > area.bottom(); }
    // The sample scaled to `depth` bits (8 or 16), the plane's largest to the depth's.
    int toDepth(int x, int y, int depth) const
    {
        const uint8_t *line = data + qsizetype(y) * stride;
        return picture::toDepth(bits <= 8 ? line[x] : reinterpret_cast<const uint16_t *>(line)[x], bits, depth);
    }
};

Plane planeOf(const HeifLibrary &lib, const heif_image *image, heif_channel channel)
{
    Plane plane;
    if (!lib.heif_image_has_channel(image, channel))
        return plane;
    plane.data = lib.heif_image_get_plane_readonly(image, channel, &plane.stride);
    plane.bits = lib.heif_image_get_bits_per_pixel_range(image, channel);
    plane.width = lib.heif_image_get_width(image, channel);
    plane.height = lib.heif_image_get_height(image, channel);
    if (plane.bits < 1 || plane.bits > 16)
        plane.data = nullptr;
    return plane;
}

// Samples deeper than 8 bits stay deep where a profile converts them, so
// that the conversion starts from the file's own precision.
QImage::Format frameFormat(int bits, const QByteArray &iccProfile)
{
    return bits > 8 && !iccProfile.isEmpty() ? QImage::Format_RGBA64 : QImage::Format_ARGB32;
}

// Decodes the picture by libheif: as stored where `asStored`, else turned
// and cropped by libheif. libheif 1.15 turns the decoder's YCbCr into RGB
// planes of the same depth whatever it is asked for (monochrome stays one
// plane), and only then, on request, interleaves them into yet another whole
// copy: the planes are taken as they come (copyFrom).
QString decodeByLibheif(const HeifLibrary &lib, const heif_image_handle *handle, const Source &input, bool asStored,
                        Image &image)
{
    const Options options(lib.heif_decoding_options_alloc(), lib.heif_decoding_options_free);
    options->strict_decoding = 1;
    options->ignore_transformations = asStored;
    heif_image *rawImage = nullptr;
    heif_error error;
    {
        const OneProcessor oneProcessor;
        error = lib.heif_decode_image(handle, &rawImage, heif_colorspace_undefined, heif_chroma_undefined,
                                      options.get());
    }
    // An image handed over with an error is released like any other.
    image.reset(rawImage);
    if (error.code != heif_error_Ok)
        return refusal(error, input);
    return {};
}

// The size of a picture libheif decoded: that of its first colour plane.
QSize decodedSize(const HeifLibrary &lib, const heif_image *image)
{
    const heif_channel first =
        lib.heif_image_get_colorspace(image) == heif_colorspace_monochrome ? heif_channel_Y : heif_channel_R;
    return QSize(lib.heif_image_get_width(image, first), lib.heif_image_get_height(image, first));
}

// Copies `from` of a picture libheif decoded, which the file says is `whole`
// pixels, into `into` (Format_ARGB32, or Format_RGBA64 to keep samples
// deeper than 8 bits); only the shown part is read from its planes.
QString copyFrom(const HeifLibrary &lib, const heif_image *image, QSize whole, QRect from, QImage &into)
{
    Plane colour[3];
    switch (lib.heif_image_get_colorspace(image)) {
    case heif_colorspace_RGB:
        colour[0] = planeOf(lib, image, heif_channel_R);
        colour[1] = planeOf(lib, image, heif_channel_G);
        colour[2] = planeOf(lib, image, heif_channel_B);
        break;
    case heif_colorspace_monochrome:
        colour[0] = colour[1] = colour[2] = planeOf(lib, image, heif_channel_Y);
        break;
    default:
        return reasons::damaged(
            QStringLiteral("HEIF"), QCoreApplication::translate("picture", "its colours cannot be read"));
    }
    const Plane alpha = planeOf(lib, image, heif_channel_Alpha);
    const QRect claimed(QPoint(0, 0), whole);
    if (!std::all_of(colour, colour + 3, [&](const Plane &plane) { return plane.covers(claimed); })
        || (alpha.data && !alpha.covers(claimed)))
        return reasons::damaged(QStringLiteral("HEIF"),
            QCoreApplication::translate("picture", "its picture is smaller than its header says"));
    const int depth = into.format() == QImage::Format_RGBA64 ? 16 : 8;
    fill(into, QPoint(0, 0), from, [&](int column, int row) {
        return std::array<int, 4>{colour[0].toDepth(column, row, depth), colour[1].toDepth(column, row, depth),
                                  colour[2].toDepth(column, row, depth),
                                  alpha.data ? alpha.toDepth(column, row, depth) : (1 << depth) - 1};
    });
    return {};
}

// The colour the file's nclx box gives its YCbCr, which libheif 1.15 reads
// it by in place of what the coded stream says; none where it has no such box.
std::optional<HeifFrame::Colour> fileColour(const HeifLibrary &lib, const heif_image_handle *handle)
{
    heif_color_profile_nclx *raw = nullptr;
    const heif_error error = lib.heif_image_handle_get_nclx_color_profile(handle, &raw);
    const Nclx nclx(raw, lib.heif_nclx_color_profile_free);
    if (error.code != heif_error_Ok || !nclx)
        return std::nullopt;
    return HeifFrame::Colour{nclx->color_primaries, nclx->matrix_coefficients, nclx->full_range_flag != 0};
}

bool covers(const HeifFrame &frame, QSize size)
{
    const HeifFrame::Plane &luma = frame.plane(0);
    if (!luma.data || luma.width < size.width() || luma.height < size.height())
        return false;
    if (frame.monochrome())
        return true;
    const int width = ((size.width() - 1) >> frame.shiftX()) + 1, height = ((size.height() - 1) >> frame.shiftY()) + 1;
    return std::all_of(&frame.plane(1), &frame.plane(1) + 2, [&](const HeifFrame::Plane &chroma) {
        return chroma.data && chroma.width >= width && chroma.height >= height;
    });
}

// Where converted pixels go: a picture's bits, taken once, since QImage's
// own scanLine() may not be called from two threads.
struct Pixels
{
    uchar *bits;
    qsizetype stride;
    bool deep;  // Format_RGBA64, else Format_ARGB32

    explicit Pixels(QImage &picture)
        : bits(picture.bits()), stride(picture.bytesPerLine()), deep(picture.format() == QImage::Format_RGBA64) {}
};

// A picture decoded by its decoder itself (HeifFrame): the decoder's frames
// and how their samples become RGB.
struct Frames
{
    HeifFrame colour, alpha;
    bool hasAlpha = false;
    YcbcrToRgb conversion{2, 2, false, 8};  // the colour's own, once decodeFrames() has read it

    qint64 bytes() const { return colour.bytes() + (hasAlpha ? alpha.bytes() : 0); }
    // Converts `from` of the frames into `into` at `at`, as libheif 1.15 converts
    // the whole: each pixel's chroma from the sample that covers it, with no
    // filtering between samples (1.15 has none), and the alpha's luma as it
    // is coded, whatever its range.
    void convert(QRect from, const Pixels &into, QPoint at) const
    {
        if (colour.bits() > 8)
            into.deep ? convertRows<quint16, QRgba64>(from, into, at) : convertRows<quint16, QRgb>(from, into, at);
        else
            into.deep ? convertRows<uchar, QRgba64>(from, into, at) : convertRows<uchar, QRgb>(from, into, at);
    }

    // A row at a time, with the frames' layout in locals: read through the
    // frames for every sample, a 24-megapixel grid's fit spent a fifth of its
    // time here, against an eighth now.
    template <typename Sample, typename Pixel>
    void convertRows(QRect from, const Pixels &into, QPoint at) const
    {
        constexpr int depth = std::is_same_v<Pixel, QRgba64> ? 16 : 8;
        const int bits = colour.bits(), alphaBits = hasAlpha ? alpha.bits() : 0;
        const int shiftX = colour.shiftX(), shiftY = colour.shiftY();
        const bool monochrome = colour.monochrome();
        const YcbcrToRgb rgbOf = conversion;
        const auto line = [](const HeifFrame &frame, int index, int row) {
            const HeifFrame::Plane &plane = frame.plane(index);
            return plane.data + qsizetype(row) * plane.stride;
        };
        for (int y = 0; y < from.height(); ++y) {
            const int row = from.top() + y, chromaRow = row >> shiftY;
            const auto *luma = reinterpret_cast<const Sample *>(line(colour, 0, row));
            const auto *cb = monochrome ? luma : reinterpret_cast<const Sample *>(line(colour, 1, chromaRow));
            const auto *cr = monochrome ? luma : reinterpret_cast<const Sample *>(line(colour, 2, chromaRow));
            const uchar *opacity = hasAlpha ? line(alpha, 0, row) : nullptr;
            Pixel *out = reinterpret_cast<Pixel *>(into.bits + (at.y() + y) * into.stride) + at.x();
            for (int column = from.left(); column <= from.right(); ++column) {
                const int chroma = column >> shiftX;
                // libheif leaves a monochrome picture's samples as they are, range and all.
                const std::array<int, 3> rgb = monochrome ? std::array<int, 3>{luma[column], luma[column], luma[column]}
                                                          : rgbOf.rgb(luma[column], cb[chroma], cr[chroma]);
                const int a = !opacity ? (1 << depth) - 1
                              : alphaBits > 8
                                  ? toDepth(reinterpret_cast<const quint16 *>(opacity)[column], alphaBits, depth)
                                  : toDepth(opacity[column], alphaBits, depth);
                // 8-bit samples into 8-bit pixels, nearly every photo, need no scaling.
                if constexpr (depth == 8 && sizeof(Sample) == 1)
                    *out++ = qRgba(rgb[0], rgb[1], rgb[2], a);
                else if constexpr (depth == 8)
                    *out++ = qRgba(toDepth(rgb[0], bits, 8), toDepth(rgb[1], bits, 8), toDepth(rgb[2], bits, 8), a);
                else
                    *out++ = QRgba64::fromRgba64(toDepth(rgb[0], bits, 16), toDepth(rgb[1], bits, 16),
                                                 toDepth(rgb[2], bits, 16), a);
            }
        }
    }
};

// Decodes the picture as stored, `stored` pixels, by its decoder itself; its
// YCbCr is read by `colour`, the file's, where it gives one.
QString decodeFrames(const std::optional<HeifFrame::Colour> &colour, HeifPrimary::Coded colourItem,
                     HeifPrimary::Coded alphaItem, QSize stored, Frames &frames)
{
    // The coded frame is rounded up to whole coding blocks of at most 64 (HEVC) or 128 pixels (AV1).
    const qint64 pixelLimit = (qint64(stored.width()) + 128) * (stored.height() + 128);
    if (QString problem = frames.colour.decode(colourItem.type, colourItem.config, std::move(colourItem.data), pixelLimit,
                                                   colourItem.operatingPoint);
        !problem.isEmpty())
        return problem;
    frames.hasAlpha = !alphaItem.type.isEmpty();
    if (frames.hasAlpha) {
        if (QString problem = frames.alpha.decode(alphaItem.type, alphaItem.config, std::move(alphaItem.data), pixelLimit,
                                                      alphaItem.operatingPoint);
            !problem.isEmpty())
            return problem;
    }
    if (!covers(frames.colour, stored) || (frames.hasAlpha && !covers(frames.alpha, stored)))
        return reasons::damaged(QStringLiteral("HEIF"),
            QCoreApplication::translate("picture", "its picture is smaller than its header says"));
    const HeifFrame::Colour read = colour.value_or(frames.colour.colour());
    frames.conversion = YcbcrToRgb(read.matrix, read.primaries, read.fullRange, frames.colour.bits());
    return {};
}

// libheif hands a monochrome picture over as equal red, green and blue; a
// grey profile describes those greys.
void markGrey(StoredPicture &out);

// The frames of a picture decoded by its decoder itself, held for other parts.
class FramesDecode final : public StoredDecode
{
public:
    FramesDecode(std::unique_ptr<Frames> frames, QPoint origin, QImage::Format format)
        : m_frames(std::move(frames)), m_origin(origin), m_format(format) {}

    QString read(StoredPicture &out) override
    {
        if (QString refusal = out.allocate(m_format); !refusal.isEmpty())
            return refusal;
        m_frames->convert(out.region.translated(m_origin), Pixels(out.pixels), QPoint(0, 0));
        out.model = ColourModel::Rgb;
        markGrey(out);
        return {};
    }
    qint64 bytes() const override { return m_frames->bytes(); }

private:
    std::unique_ptr<Frames> m_frames;
    QPoint m_origin;  // the crop's top-left in the frames
    QImage::Format m_format;
};

// The file as libheif reads it, and its primary picture.
struct LibheifFile
{
    Source input;
    Context context{nullptr, nullptr};
    Handle handle{nullptr, nullptr};
};

// Reads the file's boxes by libheif; returns its reason to refuse them.
QString openByLibheif(const HeifLibrary &lib, QIODevice &file, LibheifFile &opened)
{
    opened.context = Context(lib.heif_context_alloc(), lib.heif_context_free);
    if (!opened.context)
        return reasons::noMemory();
    lib.heif_context_set_maximum_image_size_limit(opened.context.get(), HeifSideLimit);
    opened.input.file = &file;
    if (!file.seek(0))
        return reasons::incomplete();
    heif_error error =
        lib.heif_context_read_from_reader(opened.context.get(), &SourceReader, &opened.input, nullptr);
    heif_image_handle *rawHandle = nullptr;
    if (error.code == heif_error_Ok)
        error = lib.heif_context_get_primary_image_handle(opened.context.get(), &rawHandle);
    opened.handle = Handle(rawHandle, lib.heif_image_handle_release);
    return error.code == heif_error_Ok ? QString() : refusal(error, opened.input);
}

// The whole picture is decoded, by its decoder itself or by libheif; the
// file's EXIF orientation is left alone, as HEIF asks readers to do. The
// decode is taken as stored and the caller turns its part upright by the
// file's rotation and mirroring, as with grids: libheif would turn a whole
// copy, and 1.15 cannot mirror pictures deeper than 8 bits. Only a crop the
// program does not read (on half pixels, or after a turn) is left to libheif
// to make.
QString readWhole(const HeifLibrary &lib, QIODevice &file, HeifPrimary &primary, const QRect &wanted, StoredPicture &out)
{
    LibheifFile opened;
    if (QString problem = openByLibheif(lib, file, opened); !problem.isEmpty())
        return problem;
    const heif_image_handle *handle = opened.handle.get();

    const QSize stored(lib.heif_image_handle_get_ispe_width(handle),
                       lib.heif_image_handle_get_ispe_height(handle));
    const int bits = lib.heif_image_handle_get_luma_bits_per_pixel(handle);
    if (stored.isEmpty() || bits <= 0 || bits > 16)
        return reasons::damaged(QStringLiteral("HEIF"));
    const bool asStored = primary.turnsUpright(stored);
    const qint64 pixels = qint64(stored.width()) * stored.height();
    const bool alpha = lib.heif_image_handle_has_alpha_channel(handle);
    // Decoded by the decoder itself where the picture is read as stored:
    // anything else (a turn or crop the program does not read, premultiplied
    // alpha, a coding other than HEVC or AV1 or one whose decoder cannot be
    // loaded) is left to libheif. The coded data is never larger than the
    // frame it codes but in lossless pictures, whose samples it holds at most.
    HeifPrimary::Coded colourItem, alphaItem;
    bool cutShort = false;
    const bool direct = asStored
        && primary.coded(file, std::max(MemoryRule::OneBuffer, pixels * (bits > 8 ? 8 : 4)), colourItem, alphaItem,
                         cutShort)
        && HeifFrame::decodes(colourItem.type) && (alphaItem.type.isEmpty() || HeifFrame::decodes(alphaItem.type));
    if (cutShort)
        return reasons::incomplete();
    MemoryRule::WholeDecode decode;
    decode.width = stored.width();
    decode.height = stored.height();
    decode.coded = primary.codedBytes(file);
    decode.needed = direct ? frameCost(pixels, bits > 8, alpha, colourItem.type == "hvc1", decode.coded)
                           : decodeCost(pixels, bits > 8, alpha);
    decode.leastCoded = decode.width * decode.height / 1'000'000 * MinCodedBytesPerMegapixel;
    if (QString refused = MemoryRule::wholeDecode(decode); !refused.isEmpty())
        return refused;

    // Turned by libheif, the picture is upright at the size of what it
    // decoded, not the size it reports: libheif 1.15 leaves its crop and turn
    // out of that where the item lists its stored size after them (as cavif
    // writes it).
    Image image(nullptr, lib.heif_image_release);
    if (!direct) {
        if (QString problem = decodeByLibheif(lib, handle, opened.input, asStored, image); !problem.isEmpty())
            return problem;
    }
    const QSize size = asStored ? primary.crop().size() : decodedSize(lib, image.get());
    if (size.isEmpty())
        return reasons::damaged(QStringLiteral("HEIF"));
    const QPoint origin = asStored ? primary.crop().topLeft() : QPoint(0, 0);
    out.model = ColourModel::Rgb;
    out.iccProfile = profile(lib, handle);
    out.locate(size, asStored ? primary.orientation() : Orientation::TopLeft, wanted);
    const QImage::Format format = frameFormat(bits, out.iccProfile);
    if (direct) {
        auto frames = std::make_unique<Frames>();
        if (QString problem = decodeFrames(fileColour(lib, handle), std::move(colourItem), std::move(alphaItem), stored,
                                           *frames);
            !problem.isEmpty())
            return problem;
        auto decode = std::make_shared<FramesDecode>(std::move(frames), origin, format);
        if (QString problem = decode->read(out); !problem.isEmpty())
            return problem;
        out.decode = pixels <= MemoryRule::KeptPixels ? std::move(decode) : std::make_shared<StoredDecode>();
        return {};
    }
    if (QString refusal = out.allocate(format); !refusal.isEmpty())
        return refusal;
    out.decode = std::make_shared<StoredDecode>();
    return copyFrom(lib, image.get(), asStored ? stored : size, out.region.translated(origin), out.pixels);
}

// Only the tiles under the shown part of the cropped grid are decoded, each
// by its decoder itself; the grid's colour is theirs, and its rotation and
// mirroring are left for the caller to apply to the shown part, as with
// other formats.
QString readGrid(const HeifLibrary &lib, QIODevice &file, const HeifPrimary &grid, const QRect &wanted, StoredPicture &out)
{
    LibheifFile opened;
    if (QString problem = openByLibheif(lib, file, opened); !problem.isEmpty())
        return problem;
    out.locate(grid.crop().size(), grid.orientation(), wanted);
    out.model = ColourModel::Rgb;
    out.iccProfile = profile(lib, opened.handle.get());
    const std::optional<HeifFrame::Colour> colour = fileColour(lib, opened.handle.get());
    const QSize tile = grid.tileSize();
    const QRect onGrid = out.region.translated(grid.crop().topLeft());
    // The tiles under it, by column and row.
    const QRect tiles(QPoint(onGrid.left() / tile.width(), onGrid.top() / tile.height()),
                      QPoint(onGrid.right() / tile.width(), onGrid.bottom() / tile.height()));
    // An empty part at a tile's edge covers none.
    if (tiles.isEmpty())
        return {};
    std::mutex reading;  // the file, a tile's data at a time
    std::optional<Pixels> pixels;
    std::atomic<bool> failed = false;
    // Decodes the tile `index`, counted row by row, into the pixels; its frames
    // then stay in `previous` until the next tile's are decoded.
    const auto decodeTile = [&](int index, std::unique_ptr<Frames> &previous) -> QString {
        const int column = tiles.left() + index % tiles.width(), row = tiles.top() + index / tiles.width();
        const QRect inGrid(QPoint(column * tile.width(), row * tile.height()), tile);
        const QRect part = inGrid & onGrid;
        HeifPrimary::Coded colourItem, alphaItem;
        bool cutShort = false, read = false;
        {
            const std::lock_guard lock(reading);
            read = grid.tileCoded(file, row, column, TileDataLimit, colourItem, alphaItem, cutShort);
        }
        if (cutShort)
            return reasons::incomplete();
        if (!read)
            return reasons::damaged(
                QStringLiteral("HEIF"), QCoreApplication::translate("picture", "a tile cannot be read"));
        // A tile's depth is known once it is decoded: it is taken as deep.
        const qint64 cost = (previous ? 2 : 1)
            * frameCost(qint64(tile.width()) * tile.height(), true, !alphaItem.type.isEmpty(),
                        colourItem.type == "hvc1", colourItem.data.size() + alphaItem.data.size());
        if (QString refused = MemoryRule::onTrust(out.size.width(), out.size.height(), cost); !refused.isEmpty())
            return refused;
        auto current = std::make_unique<Frames>();
        Frames &frames = *current;
        if (QString problem = decodeFrames(colour, std::move(colourItem), std::move(alphaItem), tile, frames);
            !problem.isEmpty())
            return problem;
        // Every tile takes the grid's colour; the first one's depth tells
        // how the corner is kept.
        if (!pixels) {
            if (QString refusal = out.allocate(frameFormat(frames.colour.bits(), out.iccProfile));
                !refusal.isEmpty())
                return refusal;
            pixels.emplace(out.pixels);
        }
        frames.convert(part.translated(-inGrid.topLeft()), *pixels, part.topLeft() - onGrid.topLeft());
        previous = std::move(current);
        return QString();
    };
    // Tiles [first, end), until one of them fails. A tile's frames are let
    // go only once the next tile is decoded: freed at once, they would top
    // the heap, which glibc gives back to the system and then faults in
    // again for the next tile (a 24-megapixel grid took 16,500 page faults
    // that way, against 2,700, and a fifth longer).
    const auto decodeTiles = [&](int first, int end) -> QString {
        std::unique_ptr<Frames> previous;
        for (int index = first; index < end && !failed; ++index) {
            if (QString problem = decodeTile(index, previous); !problem.isEmpty()) {
                failed = true;
                return problem;
            }
        }
        return {};
    };
    // The first tile alone, which sets the pixels up; the others on both
    // processors where four tiles at once fit what a header is believed for
    // (two a processor, its tile and the one before), each at its dearest and
    // with all their coded data, at most the file's, held twice: a phone's
    // 512 x 512 tiles do while its file is under 19 MiB. A phone photo's fit
    // then takes about a third less time.
    const int count = tiles.width() * tiles.height();
    const bool both = 4 * frameCost(qint64(tile.width()) * tile.height(), true, true, true, 0) + 2 * file.size()
                      <= MemoryRule::ReaderShare;
    if (QString problem = decodeTiles(0, both ? 1 : count); !problem.isEmpty() || !both)
        return problem;
    QString problems[2];
    inHalves(count - 1, [&](int first, int end) { problems[first == 0 ? 0 : 1] = decodeTiles(first + 1, end + 1); });
    return problems[0].isEmpty() ? problems[1] : problems[0];
}

bool allGrey(const QImage &pixels)
{
    const bool deep = pixels.format() == QImage::Format_RGBA64;
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar *line = pixels.constScanLine(y);
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgba64 p = deep ? reinterpret_cast<const QRgba64 *>(line)[x]
                                   : QRgba64::fromArgb32(reinterpret_cast<const QRgb *>(line)[x]);
            if (p.red() != p.green() || p.green() != p.blue())
                return false;
        }
    }
    return true;
}

void markGrey(StoredPicture &out)
{
    if (out.iccProfile.size() >= 20 && out.iccProfile.mid(16, 4) == "GRAY" && allGrey(out.pixels))
        out.model = ColourModel::Grey;
}

} // namespace

QString readHeif(QIODevice &file, const QRect &wanted, StoredPicture &out)
{
    QString why;
    const HeifLibrary *const loaded = HeifLibrary::load(why);
    if (!loaded)
        return QCoreApplication::translate(
            "picture", "it is a HEIF or AVIF picture, and libheif, which reads them, cannot be loaded (%1).")
            .arg(why);
    const HeifLibrary &lib = *loaded;

    HeifPrimary primary;
    const HeifPrimary::Kind kind = primary.read(file);
    QString problem;
    switch (kind) {
    // A file whose boxes the program cannot read is only read by libheif, for
    // its reason to refuse it, never decoded: its primary picture might be a grid.
    case HeifPrimary::Kind::Unread: {
        LibheifFile opened;
        problem = openByLibheif(lib, file, opened);
        if (problem.isEmpty())
            problem = reasons::damaged(
                QStringLiteral("HEIF"), QCoreApplication::translate("picture", "its boxes cannot be read"));
        break;
    }
    case HeifPrimary::Kind::Whole:
        problem = readWhole(lib, file, primary, wanted, out);
        break;
    case HeifPrimary::Kind::Grid:
        problem = readGrid(lib, file, primary, wanted, out);
        break;
    case HeifPrimary::Kind::CannotDecode:
    case HeifPrimary::Kind::Unsupported:
        problem = cannotRead(file, primary.problem());
        break;
    case HeifPrimary::Kind::Damaged:
        problem = reasons::damaged(QStringLiteral("HEIF"), primary.problem());
        break;
    case HeifPrimary::Kind::TooLarge:
        problem = reasons::tooLong(primary.claimedWidth(), primary.claimedHeight(), HeifSideLimit);
        break;
    }
    if (!problem.isEmpty()) {
        out.pixels = QImage();
        return problem;
    }
    markGrey(out);
    return {};
}

} // namespace picture
