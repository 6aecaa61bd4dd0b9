#include "ByteReader.h"
#include "ChunkedBytes.h"
#include "Readers.h"
#include "Reasons.h"

#include <QCoreApplication>
#include <QIODevice>

#include <algorithm>
#include <bit>
#include <vector>

// BMP is simple enough to decode here, which gives every header the format
// defines one reading, fills every pixel the same way on every load, and reads
// no more of the file than the rows that cover the shown region.
namespace picture {

namespace {

const QString Format = QStringLiteral("BMP");

enum Compression : quint32 { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, Jpeg = 4, Png = 5, AlphaBitFields = 6 };

constexpr int FileHeaderSize = 14;

// The documented info-header sizes: OS/2 1.x (12), OS/2 2.x (16 or 64),
// Windows 3 (40), the V2 and V3 extensions with masks (52, 56), V4 and V5.
bool knownHeaderSize(quint32 size)
{
    return size == 12 || size == 16 || size == 64 || size == 40 || size == 52 || size == 56 || size == 108
           || size == 124;
}

// A bit field's value scaled to 0..255, rounded: a 5-bit 31 gives 255.
struct Channel
{
    quint32 mask = 0;
    int shift = 0;
    quint32 max = 0;

    explicit Channel(quint32 m = 0) : mask(m)
    {
        if (mask) {
            shift = std::countr_zero(mask);
            max = mask >> shift;
        }
    }
    quint8 operator()(quint32 pixel, quint8 absent) const
    {
        if (!max)
            return absent;
        return quint8((quint64((pixel & mask) >> shift) * 255 + max / 2) / max);
    }
};

struct Header
{
    qint64 width = 0, height = 0;
    bool topDown = false;
    int bits = 0;
    quint32 compression = Rgb;
    quint32 dataOffset = 0;
    quint32 infoSize = 0;
    Channel red, green, blue, alpha;
    std::vector<QRgb> palette;
};

// Fields past the bytes read count as 0.
ByteReader littleEndian(const QByteArray &bytes)
{
    return ByteReader(bytes, ByteReader::Order::LittleEndian);
}

// Reads both headers, the masks and the palette. Returns why not, if not.
QString readHeader(QIODevice &file, Header &h, QByteArray &profile)
{
    const QByteArray start = file.read(FileHeaderSize + 4);
    if (start.size() < FileHeaderSize + 4 || !start.startsWith("BM"))
        return start.startsWith("BM") ? reasons::incomplete() : reasons::damaged(Format);
    const ByteReader startFields = littleEndian(start);
    h.dataOffset = startFields.u32At(10);
    h.infoSize = startFields.u32At(14);
    if (!knownHeaderSize(h.infoSize))
        return reasons::damaged(Format, QCoreApplication::translate("picture", "its header is of an unknown kind"));
    const QByteArray info = start.mid(14) + file.read(h.infoSize - 4);
    if (quint32(info.size()) < h.infoSize)
        return reasons::incomplete();
    const ByteReader fields = littleEndian(info);

    const bool os2v1 = h.infoSize == 12;
    if (os2v1) {
        h.width = fields.u16At(4);
        h.height = fields.u16At(6);
        h.bits = fields.u16At(10);
    } else {
        h.width = qint32(fields.u32At(4));
        h.height = qint32(fields.u32At(8));
        h.bits = fields.u16At(14);
        h.compression = h.infoSize >= 20 ? fields.u32At(16) : Rgb;
    }
    if (h.infoSize == 64 && (h.compression == 3 || h.compression == 4))
        return QCoreApplication::translate(
            "picture", "the BMP picture in it is compressed in an OS/2 way (%1) this program does not read.")
            .arg(h.compression == 3 ? QStringLiteral("Huffman") : QStringLiteral("RLE24"));
    if (h.compression == Jpeg || h.compression == Png)
        return QCoreApplication::translate(
            "picture", "the BMP picture in it holds a %1 picture, which this program does not read inside a BMP.")
            .arg(h.compression == Jpeg ? QStringLiteral("JPEG") : QStringLiteral("PNG"));
    h.topDown = h.height < 0;
    h.height = qAbs(h.height);
    if (h.width <= 0 || h.height == 0)
        return reasons::damaged(Format, QCoreApplication::translate("picture", "its size cannot be read"));
    // Only the shown rows are read, so any size QSize holds opens.
    if (h.width > std::numeric_limits<int>::max() || h.height > std::numeric_limits<int>::max())
        return MemoryRule::pixels(h.width, h.height, qint64(std::numeric_limits<int>::max()));

    const bool palette = h.bits == 1 || h.bits == 2 || h.bits == 4 || h.bits == 8;
    const bool masked = h.compression == BitFields || h.compression == AlphaBitFields;
    const bool valid = (palette && (h.compression == Rgb || (h.compression == Rle8 && h.bits == 8)
                                    || (h.compression == Rle4 && h.bits == 4)))
                       || ((h.bits == 16 || h.bits == 32) && (h.compression == Rgb || masked))
                       || (h.bits == 24 && h.compression == Rgb);
    if (!valid)
        return reasons::damaged(Format,
            QCoreApplication::translate("picture", "%1 bits a pixel with compression %2")
                .arg(h.bits)
                .arg(h.compression));
    if ((h.compression == Rle8 || h.compression == Rle4) && h.topDown)
        return reasons::damaged(Format, QCoreApplication::translate("picture", "its compressed rows run top down"));

    // Masks live in the header from V2 on, after a 40-byte header otherwise.
    QByteArray masks = info.mid(40, 16);
    if (masked && h.infoSize == 40) {
        masks = file.read(h.compression == AlphaBitFields ? 16 : 12);
        if (masks.size() < (h.compression == AlphaBitFields ? 16 : 12))
            return reasons::incomplete();
    }
    if (masked) {
        const ByteReader maskFields = littleEndian(masks);
        h.red = Channel(maskFields.u32At(0));
        h.green = Channel(maskFields.u32At(4));
        h.blue = Channel(maskFields.u32At(8));
        // Alpha only where the header states a mask for it; a plain 32-bit
        // pixel's fourth byte is padding, whatever it holds.
        if (masks.size() >= 16 && (h.compression == AlphaBitFields || h.infoSize >= 56))
            h.alpha = Channel(maskFields.u32At(12));
    } else if (h.bits == 16) {
        h.red = Channel(0x7C00), h.green = Channel(0x03E0), h.blue = Channel(0x001F);
    } else if (h.bits == 32) {
        h.red = Channel(0xFF0000), h.green = Channel(0xFF00), h.blue = Channel(0xFF);
    }

    if (palette) {
        // The palette runs from after the headers to the pixels; a file may
        // give fewer entries than its bits allow, and OS/2 1.x entries are
        // three bytes.
        const int entryBytes = os2v1 ? 3 : 4;
        const qint64 paletteStart = file.pos();
        const quint32 used = h.infoSize >= 36 ? fields.u32At(32) : 0;
        qint64 entries = used && used < (1u << h.bits) ? used : (1 << h.bits);
        if (h.dataOffset >= paletteStart)
            entries = std::min<qint64>(entries, (h.dataOffset - paletteStart) / entryBytes);
        const QByteArray bytes = file.read(entries * entryBytes);
        if (bytes.size() < entries * entryBytes)
            return reasons::incomplete();
        for (qint64 i = 0; i < entries; ++i) {
            const auto *e = reinterpret_cast<const quint8 *>(bytes.constData()) + i * entryBytes;
            h.palette.push_back(qRgb(e[2], e[1], e[0]));
        }
    }

    // A V5 header may carry its colour profile, placed relative to the header's start.
    constexpr quint32 ProfileEmbedded = 0x4D424544;  // 'MBED'
    if (h.infoSize == 124 && fields.u32At(56) == ProfileEmbedded) {
        const qint64 at = FileHeaderSize + qint64(fields.u32At(112));
        const qint64 size = fields.u32At(116);
        if (size > 0 && size <= MemoryRule::OneBuffer && at + size <= file.size() && file.seek(at))
            profile = file.read(size);
    }
    return {};
}

// The region's part of a row as stored, from the byte its first column lies
// in (and `firstBit` bits into it, where pixels are smaller than a byte), into `line`.
void decodeRow(const Header &h, const quint8 *row, int firstBit, int columns, QRgb *line)
{
    auto indexed = [&](quint32 index) { return index < h.palette.size() ? h.palette[index] : qRgb(0, 0, 0); };
    const ByteReader pixels(QByteArrayView(row, qsizetype(columns) * h.bits / 8), ByteReader::Order::LittleEndian);
    for (int x = 0; x < columns; ++x) {
        switch (h.bits) {
        case 1:
        case 2:
        case 4:
        case 8: {
            const int bit = firstBit + x * h.bits;
            line[x] = indexed((row[bit / 8] >> (8 - h.bits - bit % 8)) & ((1u << h.bits) - 1));
            break;
        }
        case 24:
            line[x] = qRgb(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
            break;
        default: {
            const quint32 p = h.bits == 16 ? pixels.u16At(x * 2) : pixels.u32At(x * 4);
            line[x] = qRgba(h.red(p, 0), h.green(p, 0), h.blue(p, 0), h.alpha(p, 255));
        }
        }
    }
}

QString readRows(QIODevice &file, const Header &h, const QRect &region, QImage &pixels)
{
    const qint64 rowBytes = (h.width * h.bits + 31) / 32 * 4;
    // Only the bytes the region's columns lie in are read.
    const qint64 firstBit = qint64(region.left()) * h.bits;
    const qint64 from = firstBit / 8;
    const qint64 used = (qint64(region.right() + 1) * h.bits + 7) / 8 - from;
    QByteArray row(int(used), Qt::Uninitialized);
    for (int y = region.top(); y <= region.bottom(); ++y) {
        const qint64 stored = h.topDown ? y : h.height - 1 - y;
        // A header can place the row past what 64 bits count; any such row
        // lies past the file's end too.
        if (stored > (file.size() - h.dataOffset) / rowBytes)
            return reasons::incomplete();
        const qint64 at = h.dataOffset + stored * rowBytes + from;
        if (at + used > file.size() || !file.seek(at) || file.read(row.data(), used) != used)
            return reasons::incomplete();
        decodeRow(h, reinterpret_cast<const quint8 *>(row.constData()), int(firstBit % 8), region.width(),
                  reinterpret_cast<QRgb *>(pixels.scanLine(y - region.top())));
    }
    return {};
}

// Run-length rows. Pixels that the jump, end-of-line and end-of-picture codes
// skip are transparent, as web browsers show them: the box's background shows
// through. A run past the row's end is cut at it.
QString readRunLengths(QIODevice &file, const Header &h, const QRect &region, QImage &pixels)
{
    pixels.fill(Qt::transparent);
    if (h.dataOffset > file.size() || !file.seek(h.dataOffset))
        return reasons::incomplete();
    const bool four = h.compression == Rle4;
    const qint64 lastRow = region.bottom();  // rows counted from the top; the file starts at the bottom
    qint64 x = 0, y = h.height - 1;
    auto put = [&](quint32 index) {
        if (x >= region.left() && x <= region.right() && y <= lastRow) {
            const QRgb colour = index < h.palette.size() ? h.palette[index] : qRgb(0, 0, 0);
            reinterpret_cast<QRgb *>(pixels.scanLine(int(y) - region.top()))[x - region.left()] = colour;
        }
        ++x;
    };
    // Stops once the region's top row is done; the rest of the file cannot reach it.
    ChunkedBytes chunks(file);
    auto next = [&](quint8 &byte) {
        const int got = chunks.next();
        byte = quint8(got);
        return got >= 0;
    };
    while (y >= region.top()) {
        quint8 count, value;
        if (!next(count) || !next(value))
            return reasons::incomplete();
        if (count > 0) {
            for (int i = 0; i < count && x < h.width; ++i)
                put(four ? (i % 2 ? value & 0x0F : value >> 4) : value);
        } else if (value == 0) {
            x = 0;
            --y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            quint8 dx, dy;
            if (!next(dx) || !next(dy))
                return reasons::incomplete();
            x = std::min<qint64>(x + dx, h.width);
            y -= dy;
        } else {
            const int bytes = four ? (value + 1) / 2 : value;
            for (int i = 0; i < bytes + (bytes & 1); ++i) {
                quint8 b;
                if (!next(b))
                    return reasons::incomplete();
                if (i >= bytes)
                    continue;
                if (four) {
                    if (x < h.width)
                        put(b >> 4);
                    if (i * 2 + 1 < value && x < h.width)
                        put(b & 0x0F);
                } else if (x < h.width) {
                    put(b);
                }
            }
        }
    }
    return {};
}

} // namespace

QString readBmp(QIODevice &file, const QRect &wanted, StoredPicture &out)
{
    if (!file.seek(0))
        return reasons::incomplete();
    Header h;
    if (QString problem = readHeader(file, h, out.iccProfile); !problem.isEmpty())
        return problem;

    out.locate(QSize(int(h.width), int(h.height)), Orientation::TopLeft, wanted);
    out.model = ColourModel::Rgb;
    if (QString refusal = out.allocate(); !refusal.isEmpty())
        return refusal;
    return h.compression == Rle8 || h.compression == Rle4 ? readRunLengths(file, h, out.region, out.pixels)
                                                          : readRows(file, h, out.region, out.pixels);
}

} // namespace picture
