#include "ByteReader.h"
#include "Orientation.h"
#include "Readers.h"
#include "Reasons.h"
#include "RgbProfile.h"
#include "StoredDecode.h"

#include <QIODevice>

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace picture {
namespace {

// Rows are read one by one and only the shown ones are kept, so a plain PNG
// costs a few rows of memory whatever its height; MemoryRule's streamed limit
// only bounds the time a picture whose shown part lies at its bottom takes
// to reach (about 3 s per 100 megapixels here, see docs/limits.md). Of the
// chunks, only iCCP and eXIf are read into memory (text and other chunks are
// skipped unread), each at most one buffer's worth: a larger one is refused
// by libpng before anything is allocated for it.
constexpr png_uint_32 ChunkCountLimit = 256;

constexpr png_uint_32 PictureDataChunk = 0x49444154;  // "IDAT"
constexpr png_uint_32 ProfileChunk = 0x69434350;      // "iCCP"

// Chunks this program has no use for: skipped as they are read, never stored.
constexpr png_byte IgnoredChunks[] = "bKGD\0hIST\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0tEXt\0tIME\0iTXt\0zTXt";

struct Session
{
    QIODevice *file = nullptr;
    bool cutShort = false;
    QString failure;  // libpng's first error message
    // libpng takes an iCCP chunk's profile before it finds the chunk's
    // checksum wrong, and keeps it; the program does not trust it.
    bool profileUnchecked = false;
};

void readBytes(png_structp png, png_bytep data, size_t length)
{
    auto *session = static_cast<Session *>(png_get_io_ptr(png));
    if (session->file->read(reinterpret_cast<char *>(data), qint64(length)) != qint64(length)) {
        session->cutShort = true;
        png_error(png, "the file ends early");
    }
}

[[noreturn]] void fail(png_structp png, png_const_charp message)
{
    auto *session = static_cast<Session *>(png_get_error_ptr(png));
    if (session->failure.isEmpty())
        session->failure = QString::fromLatin1(message);
    png_longjmp(png, 1);
}

// What libpng only warns about, and what it calls benign errors outside the
// picture data (a profile whose white is not D50, a chunk out of place, a
// broken optional chunk or one with a bad checksum, which libpng then leaves
// out), changes nothing
// shown. In the picture data, only bytes after its end are harmless: the
// picture is whole, and libpng shows it. Anything else there (a zlib check
// that fails) means the pixels are not the writer's. A chunk longer than
// the memory rule lets libpng hold is refused, whatever its kind, before a
// byte of it is read. Nothing here may own memory: fail() leaves by longjmp.
void warn(png_structp png, png_const_charp message)
{
    const std::string_view text(message);
    if (text.ends_with("chunk data is too large"))
        fail(png, message);
    if (text.ends_with("CRC error") && png_get_io_chunk_type(png) == ProfileChunk)
        static_cast<Session *>(png_get_error_ptr(png))->profileUnchecked = true;
    if (png_get_io_chunk_type(png) != PictureDataChunk)
        return;
    if (text.ends_with("Extra compressed data") || text.ends_with("Too much image data"))
        return;
    fail(png, message);
}

// Runs one step under libpng's error handling. A step owns nothing that needs
// destroying: libpng leaves it by longjmp.
template<typename Step>
bool guarded(png_structp png, Step &&step)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    step();
    return true;
}

struct Png
{
    png_structp png = nullptr;
    png_infop info = nullptr;

    explicit Png(Session &session)
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &session, fail, warn);
        if (png)
            info = png_create_info_struct(png);
    }
    ~Png() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    Png(const Png &) = delete;
    Png &operator=(const Png &) = delete;
};

void configure(png_structp png)
{
    // A bad checksum in a critical chunk means the picture is not what its
    // writer wrote; an optional chunk with one is left out with a warning,
    // as libpng's default is. Benign errors come to warn(), which tells the
    // harmless ones.
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_WARN_DISCARD);
    png_set_benign_errors(png, 1);
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_chunk_malloc_max(png, png_alloc_size_t(MemoryRule::OneBuffer));
    png_set_chunk_cache_max(png, ChunkCountLimit);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, IgnoredChunks, int(sizeof IgnoredChunks / 5));
    // The profile is checked when it is used; libpng's check only warns.
    png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
}

// Every pixel becomes RGBA: palette, grey and tRNS expanded (the expansion
// turns tRNS into alpha), alpha opaque where the file has none. 16 bits are
// rounded to 8, or kept in the machine's byte order where `deep`.
void expandToRgba(png_structp png, bool deep)
{
    png_set_expand(png);
    if (!deep)
        png_set_scale_16(png);
    else if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
        png_set_swap(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xffff, PNG_FILLER_AFTER);  // 8-bit rows take the low byte
}

bool isGrey(int colourType)
{
    return (colourType & PNG_COLOR_MASK_COLOR) == 0;
}

bool near(double value, double expected)
{
    return std::abs(value - expected) < 0.01 * std::max(1.0, std::abs(expected));
}

// The colours the file states: an embedded profile whose chunk's checksum
// was right, or an sRGB chunk (no
// profile), or gAMA and cHRM turned into a profile. gAMA 1/2.2 with sRGB's
// primaries or none is what many writers add to plain sRGB pictures; it
// stays sRGB, as a viewer that honours gAMA would differ from it by about one
// level in the darkest shades only.
QByteArray statedProfile(png_structp png, png_infop info, bool grey, bool profileChecked)
{
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (profileChecked && (png_get_iCCP(png, info, &name, &compression, &profile, &length) & PNG_INFO_iCCP))
        return QByteArray(reinterpret_cast<const char *>(profile), qsizetype(length));
    int intent = 0;
    if (png_get_sRGB(png, info, &intent) & PNG_INFO_sRGB)
        return {};

    double fileGamma = 0;  // the encoding exponent, 1/2.2 for sRGB-like pictures
    const bool hasGamma = png_get_gAMA(png, info, &fileGamma) & PNG_INFO_gAMA;
    const double gamma = hasGamma && fileGamma > 0 ? 1.0 / fileGamma : SrgbCurve;
    Chromaticities colours = srgbChromaticities();
    const bool hasColours = png_get_cHRM(png, info, &colours.whiteX, &colours.whiteY, &colours.redX,
                                         &colours.redY, &colours.greenX, &colours.greenY, &colours.blueX,
                                         &colours.blueY) & PNG_INFO_cHRM;
    const Chromaticities srgb = srgbChromaticities();
    const bool srgbColours = !hasColours
        || (near(colours.whiteX, srgb.whiteX) && near(colours.whiteY, srgb.whiteY) && near(colours.redX, srgb.redX)
            && near(colours.redY, srgb.redY) && near(colours.greenX, srgb.greenX)
            && near(colours.greenY, srgb.greenY) && near(colours.blueX, srgb.blueX) && near(colours.blueY, srgb.blueY));
    if (srgbColours && (!hasGamma || near(gamma, 2.2)))
        return {};
    if (grey)
        return greyProfile(colours.whiteX, colours.whiteY, gamma);
    return rgbProfile(colours, gamma);
}

void keep(const png_byte *row, int left, int width, bool deep, uchar *line)
{
    if (deep) {
        std::memcpy(line, row + 8 * qsizetype(left), 8 * size_t(width));  // Format_RGBA64's layout already
        return;
    }
    for (int x = 0; x < width; ++x) {
        const png_byte *p = row + 4 * qsizetype(left + x);
        reinterpret_cast<QRgb *>(line)[x] = qRgba(p[0], p[1], p[2], p[3]);
    }
}

// Rows in one block from calloc. A block beyond glibc's largest mapping
// threshold (32 MiB, 8 megapixels at 4 bytes a pixel) comes from the system
// untouched, so its pages take memory only once a pass writes to them, and
// freed it goes back to the system at once, where rows allocated one by one
// stayed in the heap while anything allocated after them lived (47 MB of a
// 12 MP picture, measured). A smaller block may be zeroed at once, within
// what a header is believed for.
struct Free
{
    void operator()(png_byte *block) const { std::free(block); }
};
using RowBlock = std::unique_ptr<png_byte[], Free>;

// An interlaced picture's rows, every pass read into them: its whole decode.
class PngRows final : public StoredDecode
{
public:
    PngRows(RowBlock rows, qint64 height, qint64 rowBytes, bool deep)
        : m_rows(std::move(rows)), m_height(height), m_rowBytes(rowBytes), m_deep(deep) {}

    QString read(StoredPicture &out) override
    {
        if (QString refusal = out.allocate(m_deep ? QImage::Format_RGBA64 : QImage::Format_ARGB32); !refusal.isEmpty())
            return refusal;
        for (int y = 0; y < out.region.height(); ++y)
            keep(&m_rows[(out.region.top() + y) * m_rowBytes], out.region.left(), out.region.width(), m_deep,
                 out.pixels.scanLine(y));
        return {};
    }
    qint64 bytes() const override { return m_rowBytes * m_height; }

private:
    RowBlock m_rows;
    qint64 m_height;
    qint64 m_rowBytes;
    bool m_deep;
};

} // namespace

QString readPng(QIODevice &file, const QRect &wanted, StoredPicture &out)
{
    // libpng calls sides past 2^31 - 1 out of range; they are sides all the same.
    const QByteArray head = file.peek(24);
    if (head.size() == 24 && head.mid(12, 4) == "IHDR") {
        const ByteReader fields(head);
        const quint32 width = fields.u32At(16);
        const quint32 height = fields.u32At(20);
        // A picture with no rows or columns is libpng's to refuse as damaged.
        if (width > PNG_UINT_31_MAX || height > PNG_UINT_31_MAX) {
            if (QString refusal = MemoryRule::pixels(width, height, MemoryRule::StreamedPixels); !refusal.isEmpty())
                return refusal;
        }
    }

    Session session;
    session.file = &file;
    Png png(session);
    if (!png.info)
        return reasons::noMemory();
    png_set_read_fn(png.png, &session, readBytes);
    configure(png.png);

    const auto refusal = [&] {
        return session.cutShort ? reasons::incomplete() : reasons::damaged(QStringLiteral("PNG"), session.failure);
    };
    if (!guarded(png.png, [&] { png_read_info(png.png, png.info); }))
        return refusal();

    const qint64 width = png_get_image_width(png.png, png.info);
    const qint64 height = png_get_image_height(png.png, png.info);
    const int colourType = png_get_color_type(png.png, png.info);
    const bool interlaced = png_get_interlace_type(png.png, png.info) != PNG_INTERLACE_NONE;
    if (QString refusal = MemoryRule::pixels(width, height, interlaced ? MemoryRule::WholePixels
                                                                       : MemoryRule::StreamedPixels);
        !refusal.isEmpty())
        return refusal;

    png_bytep exif = nullptr;
    png_uint_32 exifLength = 0;
    Orientation orientation = Orientation::TopLeft;
    if (png_get_eXIf_1(png.png, png.info, &exifLength, &exif) & PNG_INFO_eXIf)
        orientation = exifOrientation(QByteArray(reinterpret_cast<const char *>(exif), qsizetype(exifLength)));
    out.locate(QSize(int(width), int(height)), orientation, wanted);
    out.model = isGrey(colourType) ? ColourModel::Grey : ColourModel::Rgb;
    out.iccProfile = statedProfile(png.png, png.info, isGrey(colourType), !session.profileUnchecked);
    // 16-bit samples stay 16-bit where a profile converts them: wide-gamut
    // profiles spread one 8-bit step over several on screen.
    const bool deep = png_get_bit_depth(png.png, png.info) == 16 && !out.iccProfile.isEmpty();

    // libpng keeps two rows of up to 8 bytes a pixel; an interlaced picture
    // also needs every kept row whole until its last pass. Those rows are on
    // the header's word, unless they are the picture read whole to be kept
    // while it is shown, which the rule bounds by its own limit. An interlaced
    // picture within that limit keeps all its rows, every pass read through,
    // so that any other part costs no second decode: each row takes memory
    // when the first pass that reaches it has brought its data (RowBlock).
    const qint64 rowBytes = width * (deep ? 8 : 4);
    const bool keptWhole = out.region.size() == out.size && width * height <= MemoryRule::KeptPixels;
    const bool keepRows = interlaced && !keptWhole && width * height <= MemoryRule::KeptPixels
        && rowBytes * height <= MemoryRule::KeptBytes;
    const qint64 memory =
        width * 8 * 2 + rowBytes * (1 + (interlaced && !keptWhole && !keepRows ? out.region.height() : 0));
    if (QString refusal = MemoryRule::onTrust(width, height, memory); !refusal.isEmpty())
        return refusal;

    std::vector<png_byte> scratch(size_t(rowBytes), 0);
    std::vector<png_byte> kept(interlaced && !keepRows ? size_t(rowBytes) * size_t(out.region.height()) : 0, 0);
    RowBlock rows(keepRows ? static_cast<png_byte *>(std::calloc(size_t(height), size_t(rowBytes))) : nullptr);
    if (keepRows && !rows)
        return reasons::noMemory();
    if (QString refusal = out.allocate(deep ? QImage::Format_RGBA64 : QImage::Format_ARGB32); !refusal.isEmpty())
        return refusal;
    const QRect region = out.region;
    QImage &pixels = out.pixels;

    int passes = 1;
    const bool read = guarded(png.png, [&] {
        expandToRgba(png.png, deep);
        passes = png_set_interlace_handling(png.png);
        png_read_update_info(png.png, png.info);
        if (png_get_rowbytes(png.png, png.info) != size_t(rowBytes))
            png_error(png.png, "unexpected row layout");
        if (!interlaced) {
            // Stops after the last shown row: the rest is never decoded.
            for (int y = 0; y <= region.bottom(); ++y) {
                png_read_row(png.png, scratch.data(), nullptr);
                if (y >= region.top())
                    keep(scratch.data(), region.left(), region.width(), deep, pixels.scanLine(y - region.top()));
            }
            return;
        }
        // Every pass adds pixels to the rows it covers; rows outside the
        // region are written into scratch and forgotten. The last pass
        // completes the rows it reaches, so it stops after the region.
        for (int pass = 0; pass < passes; ++pass) {
            const int last = pass + 1 < passes || keepRows ? int(height) - 1 : region.bottom();
            for (int y = 0; y <= last; ++y) {
                png_bytep into = scratch.data();
                if (keepRows)
                    into = &rows[y * rowBytes];
                else if (y >= region.top() && y <= region.bottom())
                    into = &kept[size_t(y - region.top()) * size_t(rowBytes)];
                png_read_row(png.png, into, nullptr);
            }
        }
        for (int y = 0; y < region.height(); ++y)
            keep(keepRows ? &rows[(region.top() + y) * rowBytes] : &kept[size_t(y) * size_t(rowBytes)], region.left(),
                 region.width(), deep, pixels.scanLine(y));
    });
    if (!read) {
        out.pixels = QImage();
        return refusal();
    }
    // Its last pass is in the last rows of the file: every part costs the whole decode.
    if (keepRows)
        out.decode = std::make_shared<PngRows>(std::move(rows), height, rowBytes, deep);
    else if (interlaced)
        out.decode = std::make_shared<StoredDecode>();
    return {};
}

} // namespace picture
