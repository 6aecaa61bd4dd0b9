#include "HeifGrid.h"
#include "HeifItems.h"
#include "HeifLibrary.h"
#include "HeifTransforms.h"
#include "Orientation.h"
#include "Readers.h"
#include "Reasons.h"
#include "RgbProfile.h"

#include <QIODevice>

#include <algorithm>
#include <memory>

namespace picture {
namespace {

// What libheif takes to decode a picture whole: the decoder's own frames,
// the planes it hands over, a turned copy of them and the RGB(A) result.
// Measured peak growth a pixel with libheif 1.15 and libde265 (bench/,
// docs/limits.md): 10.3 bytes at 8 bits, turned or not, 11.3 with alpha,
// 26.7 at 10 bits. An earlier measure gave 12 turned, so the estimate keeps
// that margin over each.
qint64 decodeCost(qint64 pixels, bool deep, bool alpha)
{
    const qint64 perPixel = (deep ? 28 : 12) + (alpha ? (deep ? 4 : 2) : 0);
    return pixels * perPixel;
}

// A tile's coded data, held twice while its file is built; a camera's
// 512 x 512 tile takes well under 1 MiB.
constexpr qint64 TileDataLimit = 8 * 1024 * 1024;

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

// Whether a top-level box claims more bytes than the file holds: libheif
// reports a cut-off box as missing ("No 'meta' box"), not as cut off.
bool boxesRunPastEnd(QIODevice &file)
{
    bool pastEnd = false;
    HeifItems::topLevelBoxes(file, &pastEnd);
    return pastEnd;
}

QString cannotRead(const QString &detail)
{
    return QStringLiteral("it is a HEIF picture of a kind this program cannot read (%1).").arg(detail);
}

QString refusal(const heif_error &error, const Source &source)
{
    if (source.cutShort || error.subcode == heif_suberror_End_of_data || boxesRunPastEnd(*source.file))
        return reasons::incomplete();
    const QString detail = QString::fromUtf8(error.message);
    if (error.code == heif_error_Unsupported_feature || error.code == heif_error_Unsupported_filetype)
        return cannotRead(detail);
    if (error.code == heif_error_Memory_allocation_error)
        return reasons::tooLarge(0, 0);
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

// Samples above 8 bits come as 16-bit little-endian words holding `bits` bits.
int eightBits(const uint8_t *sample, int bits)
{
    const int max = (1 << bits) - 1;
    const int value = std::min(sample[0] | (sample[1] << 8), max);
    return (value * 255 + max / 2) / max;
}

// Decodes the picture and copies its `from` into `into` at `at`: as stored
// where `asStored`, else turned and cropped by libheif.
QString decodeInto(const HeifLibrary &lib, const heif_image_handle *handle, QRect from, QImage &into, QPoint at,
                   const Source &input, bool asStored = false)
{
    const bool alpha = lib.heif_image_handle_has_alpha_channel(handle);
    const bool deep = lib.heif_image_handle_get_luma_bits_per_pixel(handle) > 8;
    const Options options(lib.heif_decoding_options_alloc(), lib.heif_decoding_options_free);
    options->strict_decoding = 1;
    options->ignore_transformations = asStored;
    const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image *rawImage = nullptr;
    const heif_error error = lib.heif_decode_image(handle, &rawImage, heif_colorspace_RGB, chroma, options.get());
    // An image handed over with an error is released like any other.
    const Image image(rawImage, lib.heif_image_release);
    if (error.code != heif_error_Ok)
        return refusal(error, input);

    int stride = 0;
    const uint8_t *plane = lib.heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane || lib.heif_image_get_width(image.get(), heif_channel_interleaved) < from.right() + 1
        || lib.heif_image_get_height(image.get(), heif_channel_interleaved) < from.bottom() + 1)
        return reasons::damaged(QStringLiteral("HEIF"));
    const int channels = alpha ? 4 : 3;
    const int sampleBytes = deep ? 2 : 1;
    const int storedBits = deep ? lib.heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) : 8;
    for (int y = 0; y < from.height(); ++y) {
        const uint8_t *p = plane + qsizetype(from.top() + y) * stride + qsizetype(from.left()) * channels * sampleBytes;
        auto *line = reinterpret_cast<QRgb *>(into.scanLine(at.y() + y)) + at.x();
        for (int x = 0; x < from.width(); ++x, p += channels * sampleBytes) {
            const auto sample = [&](int c) { return deep ? eightBits(p + c * 2, storedBits) : int(p[c]); };
            line[x] = qRgba(sample(0), sample(1), sample(2), alpha ? sample(3) : 255);
        }
    }
    return {};
}

// libheif decodes the whole picture, turned upright by the file's rotation
// and mirroring and cut to its crop; the file's EXIF orientation is left
// alone, as HEIF asks readers to do. libheif 1.15 mirrors only 8-bit
// pictures, so a deeper mirrored one is decoded as stored and turned by the
// caller, as grids are. A file whose boxes the program has not `understood`
// is only read, for libheif's reason to refuse it, never decoded: its
// primary picture might be a grid.
QString readWhole(const HeifLibrary &lib, QIODevice &file, const HeifItems &items, bool understood, QSize shown,
                  StoredPicture &out)
{
    const Context context(lib.heif_context_alloc(), lib.heif_context_free);
    if (!context)
        return reasons::tooLarge(0, 0);
    lib.heif_context_set_maximum_image_size_limit(context.get(), HeifSideLimit);
    Source input;
    input.file = &file;
    if (!file.seek(0))
        return reasons::incomplete();
    heif_error error = lib.heif_context_read_from_reader(context.get(), &SourceReader, &input, nullptr);
    if (error.code != heif_error_Ok)
        return refusal(error, input);

    heif_image_handle *rawHandle = nullptr;
    error = lib.heif_context_get_primary_image_handle(context.get(), &rawHandle);
    if (error.code != heif_error_Ok)
        return refusal(error, input);
    const Handle handle(rawHandle, lib.heif_image_handle_release);
    if (!understood)
        return reasons::damaged(QStringLiteral("HEIF"), QStringLiteral("its boxes cannot be read"));

    const qint64 width = lib.heif_image_handle_get_width(handle.get());
    const qint64 height = lib.heif_image_handle_get_height(handle.get());
    const int bits = lib.heif_image_handle_get_luma_bits_per_pixel(handle.get());
    if (width <= 0 || height <= 0 || bits <= 0 || bits > 16)
        return reasons::damaged(QStringLiteral("HEIF"));
    if (decodeCost(width * height, bits > 8, lib.heif_image_handle_has_alpha_channel(handle.get())) > MemoryBudget)
        return reasons::tooLarge(width, height);

    out.size = QSize(int(width), int(height));
    out.orientation = Orientation::TopLeft;
    QPoint origin(0, 0);
    const HeifItems::Item *item = items.item(items.primary());
    const bool asStored = bits > 8 && item && !items.property(*item, "imir").isEmpty();
    if (asStored) {
        HeifTransforms transforms;
        const QSize stored(lib.heif_image_handle_get_ispe_width(handle.get()),
                           lib.heif_image_handle_get_ispe_height(handle.get()));
        switch (transforms.read(items, *item, stored)) {
        case HeifTransforms::Result::Read:
            break;
        case HeifTransforms::Result::Unsupported:
            return cannotRead(transforms.problem());
        case HeifTransforms::Result::Damaged:
            return reasons::damaged(QStringLiteral("HEIF"), transforms.problem());
        }
        out.size = transforms.crop().size();
        out.orientation = transforms.orientation();
        origin = transforms.crop().topLeft();
    }
    out.model = ColourModel::Rgb;
    out.iccProfile = profile(lib, handle.get());
    out.region = storedRegion(out.size, out.orientation, shown);
    out.pixels = QImage(out.region.size(), QImage::Format_ARGB32);
    if (out.pixels.isNull())
        return reasons::tooLarge(width, height);
    return decodeInto(lib, handle.get(), out.region.translated(origin), out.pixels, QPoint(0, 0), input, asStored);
}

// Only the tiles under the shown corner of the cropped grid are decoded, one
// at a time, each from a file of its own; the grid's rotation and mirroring
// are left for the caller to apply to the corner, as with other formats.
QString readGrid(const HeifLibrary &lib, QIODevice &file, const HeifGrid &grid, QSize shown, StoredPicture &out)
{
    out.size = grid.size();
    out.orientation = grid.orientation();
    out.model = ColourModel::Rgb;
    out.region = storedRegion(out.size, out.orientation, shown);
    out.pixels = QImage(out.region.size(), QImage::Format_ARGB32);
    if (out.pixels.isNull())
        return reasons::tooLarge(out.size.width(), out.size.height());
    Source input;
    input.file = &file;
    const QSize tile = grid.tileSize();
    const QRect onGrid = out.region.translated(grid.origin());
    for (int row = onGrid.top() / tile.height(); row <= onGrid.bottom() / tile.height(); ++row) {
        for (int column = onGrid.left() / tile.width(); column <= onGrid.right() / tile.width(); ++column) {
            const QRect cell(QPoint(column * tile.width(), row * tile.height()), tile);
            const QRect part = cell & onGrid;
            bool cutShort = false;
            const QByteArray tileFile = grid.tileFile(file, row, column, TileDataLimit, cutShort);
            if (cutShort)
                return reasons::incomplete();
            if (tileFile.isEmpty())
                return reasons::damaged(QStringLiteral("HEIF"), QStringLiteral("a tile cannot be read"));

            const Context context(lib.heif_context_alloc(), lib.heif_context_free);
            if (!context)
                return reasons::tooLarge(0, 0);
            lib.heif_context_set_maximum_image_size_limit(context.get(), HeifSideLimit);
            heif_error error = lib.heif_context_read_from_memory_without_copy(context.get(), tileFile.constData(),
                                                                          size_t(tileFile.size()), nullptr);
            heif_image_handle *rawHandle = nullptr;
            if (error.code == heif_error_Ok)
                error = lib.heif_context_get_primary_image_handle(context.get(), &rawHandle);
            const Handle handle(rawHandle, lib.heif_image_handle_release);
            if (error.code != heif_error_Ok)
                return refusal(error, input);
            if (lib.heif_image_handle_get_width(handle.get()) != tile.width()
                || lib.heif_image_handle_get_height(handle.get()) != tile.height())
                return reasons::damaged(QStringLiteral("HEIF"), QStringLiteral("a tile is not the grid's size"));
            const bool deep = lib.heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8;
            const bool alpha = lib.heif_image_handle_has_alpha_channel(handle.get());
            if (decodeCost(qint64(tile.width()) * tile.height(), deep, alpha) + 2 * tileFile.size() > MemoryBudget)
                return reasons::tooLarge(out.size.width(), out.size.height());
            if (out.iccProfile.isNull())
                out.iccProfile = profile(lib, handle.get());
            if (QString problem = decodeInto(lib, handle.get(), part.translated(-cell.topLeft()), out.pixels,
                                             part.topLeft() - onGrid.topLeft(), input);
                !problem.isEmpty())
                return problem;
        }
    }
    return {};
}

bool allGrey(const QImage &pixels)
{
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        if (!std::all_of(line, line + pixels.width(),
                         [](QRgb p) { return qRed(p) == qGreen(p) && qGreen(p) == qBlue(p); }))
            return false;
    }
    return true;
}

} // namespace

QString readHeif(QIODevice &file, QSize shown, StoredPicture &out)
{
    QString why;
    const HeifLibrary *const loaded = HeifLibrary::load(why);
    if (!loaded)
        return QStringLiteral("it is a HEIF or AVIF picture, and libheif, which reads them, cannot be loaded (%1).")
            .arg(why);
    const HeifLibrary &lib = *loaded;

    HeifItems items;
    HeifGrid grid;
    const bool understood = items.read(file);
    QString problem;
    switch (understood ? grid.read(file, items) : HeifGrid::Kind::NotGrid) {
    case HeifGrid::Kind::NotGrid:
        problem = readWhole(lib, file, items, understood, shown, out);
        break;
    case HeifGrid::Kind::Grid:
        problem = readGrid(lib, file, grid, shown, out);
        break;
    case HeifGrid::Kind::Unsupported:
        problem = cannotRead(grid.problem());
        break;
    case HeifGrid::Kind::Damaged:
        problem = reasons::damaged(QStringLiteral("HEIF"), grid.problem());
        break;
    case HeifGrid::Kind::TooLarge:
        problem = reasons::tooLarge(grid.claimedWidth(), grid.claimedHeight());
        break;
    }
    if (!problem.isEmpty()) {
        out.pixels = QImage();
        return problem;
    }
    // libheif hands a monochrome picture over as equal red, green and blue;
    // a grey profile describes those greys.
    if (out.iccProfile.size() >= 20 && out.iccProfile.mid(16, 4) == "GRAY" && allGrey(out.pixels))
        out.model = ColourModel::Grey;
    return {};
}

} // namespace picture
