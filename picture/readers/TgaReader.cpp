// TGA, read here: Qt's reader (qt6-image-formats-plugins) takes only
// uncompressed true colour files that end in a version 2 footer, which most
// writers leave out. Rows are taken in the order the file stores them and
// turned upright by the orientation the header gives, so a run-length file is
// read from its start only as far as the shown part, and an uncompressed
// one only at the bytes of the shown part's rows.
#include "ByteReader.h"
#include "ChunkedBytes.h"
#include "Readers.h"
#include "Reasons.h"

#include <QCoreApplication>
#include <QIODevice>

#include <vector>

namespace picture {

namespace {

const QString Format = QStringLiteral("TGA");

constexpr int HeaderSize = 18;

enum Type : quint8 { Mapped = 1, TrueColour = 2, Grey = 3, RleMapped = 9, RleTrueColour = 10, RleGrey = 11 };

struct Header
{
    int type = 0;
    int width = 0, height = 0;
    int depth = 0;         // bits a stored pixel
    int alphaBits = 0;     // of each pixel, from the descriptor
    int mapFirst = 0;      // the index of the first colour map entry
    std::vector<QRgb> map;
    qint64 dataOffset = 0;
    Orientation orientation = Orientation::TopLeft;

    int pixelBytes() const { return (depth + 7) / 8; }
    bool runLength() const { return type >= RleMapped; }
    int kind() const { return type & 3; }  // Mapped, TrueColour or Grey
};

// 5 bits scaled to 0..255, rounded: 31 gives 255.
quint8 fiveBits(quint32 v)
{
    return quint8(((v & 31) * 255 + 15) / 31);
}

// A stored pixel or colour map entry of `depth` bits as a colour: blue,
// green, red (and alpha) from the lowest byte up; 15 and 16 bits hold 5 bits
// a colour, and the top bit of 16 is alpha where the header counts it.
QRgb colourOf(const quint8 *p, int depth, bool alpha)
{
    switch (depth) {
    case 15:
    case 16: {
        const quint32 v = quint32(p[0]) | quint32(p[1]) << 8;
        return qRgba(fiveBits(v >> 10), fiveBits(v >> 5), fiveBits(v), !alpha || depth == 15 || (v & 0x8000) ? 255 : 0);
    }
    case 24:
        return qRgb(p[2], p[1], p[0]);
    default:
        return qRgba(p[2], p[1], p[0], alpha ? p[3] : 255);
    }
}

QRgb pixelOf(const Header &h, const quint8 *p)
{
    switch (h.kind()) {
    case Mapped: {
        const qint64 index = qint64(h.depth == 16 ? quint32(p[0]) | quint32(p[1]) << 8 : p[0]) - h.mapFirst;
        // An index off the map shows black, the same on every load.
        return index >= 0 && index < qint64(h.map.size()) ? h.map[size_t(index)] : qRgb(0, 0, 0);
    }
    case Grey:
        // 16 bits: the grey, then its alpha where the descriptor counts one.
        return qRgba(p[0], p[0], p[0], h.depth == 16 && h.alphaBits > 0 ? p[1] : 255);
    default:
        return colourOf(p, h.depth, h.alphaBits > 0);
    }
}

QString readHeader(QIODevice &file, Header &h)
{
    const QByteArray bytes = file.read(HeaderSize);
    if (bytes.size() < HeaderSize)
        return reasons::incomplete();
    const ByteReader fields(bytes, ByteReader::Order::LittleEndian);
    const auto byte = [&bytes](int at) { return int(quint8(bytes[at])); };
    h.type = byte(2);
    h.mapFirst = fields.u16At(3);
    const int mapLength = fields.u16At(5), mapDepth = byte(7);
    h.width = fields.u16At(12);
    h.height = fields.u16At(14);
    h.depth = byte(16);
    const int descriptor = byte(17);
    h.alphaBits = descriptor & 15;
    const bool bottomUp = !(descriptor & 0x20), rightToLeft = descriptor & 0x10;
    h.orientation = bottomUp ? (rightToLeft ? Orientation::BottomRight : Orientation::BottomLeft)
                             : (rightToLeft ? Orientation::TopRight : Orientation::TopLeft);
    if (h.width == 0 || h.height == 0)
        return reasons::damaged(Format, QCoreApplication::translate("picture", "its size cannot be read"));
    const bool known = (h.kind() == Mapped && (h.depth == 8 || h.depth == 16))
                       || (h.kind() == TrueColour && (h.depth == 15 || h.depth == 16 || h.depth == 24 || h.depth == 32))
                       || (h.kind() == Grey && (h.depth == 8 || h.depth == 16));
    if (!known)
        return reasons::damaged(Format,
            QCoreApplication::translate("picture", "%1 bits a pixel in a picture of type %2").arg(h.depth).arg(h.type));

    // The colour map follows the picture's name; a picture that is not
    // mapped may still carry one, which is passed over.
    const int mapBytes = (mapDepth + 7) / 8;
    if (byte(1) == 1 && mapDepth != 15 && mapDepth != 16 && mapDepth != 24 && mapDepth != 32)
        return reasons::damaged(
            Format, QCoreApplication::translate("picture", "colour map entries of %1 bits").arg(mapDepth));
    const qint64 mapAt = HeaderSize + byte(0);
    const qint64 mapSize = byte(1) == 1 ? qint64(mapLength) * mapBytes : 0;
    h.dataOffset = mapAt + mapSize;
    if (h.kind() == Mapped) {
        if (byte(1) != 1)
            return reasons::damaged(Format, QCoreApplication::translate("picture", "it has no colour map"));
        if (!file.seek(mapAt))
            return reasons::incomplete();
        const QByteArray map = file.read(mapSize);  // at most 256 KiB
        if (map.size() < mapSize)
            return reasons::incomplete();
        for (int i = 0; i < mapLength; ++i)
            h.map.push_back(colourOf(reinterpret_cast<const quint8 *>(map.constData()) + qsizetype(i) * mapBytes,
                                     mapDepth, mapDepth == 32 || (mapDepth == 16 && h.alphaBits > 0)));
    }
    // Run-length rows must be read through to the shown ones.
    return h.runLength() ? MemoryRule::pixels(h.width, h.height) : QString();
}

QString readRows(QIODevice &file, const Header &h, const QRect &region, QImage &pixels)
{
    const int bytes = h.pixelBytes();
    const qint64 rowBytes = qint64(h.width) * bytes;
    const qint64 used = qint64(region.width()) * bytes;
    QByteArray row(used, Qt::Uninitialized);
    for (int y = region.top(); y <= region.bottom(); ++y) {
        const qint64 at = h.dataOffset + y * rowBytes + qint64(region.left()) * bytes;
        if (at + used > file.size() || !file.seek(at) || file.read(row.data(), used) != used)
            return reasons::incomplete();
        auto *line = reinterpret_cast<QRgb *>(pixels.scanLine(y - region.top()));
        for (int x = 0; x < region.width(); ++x)
            line[x] = pixelOf(h, reinterpret_cast<const quint8 *>(row.constData()) + qsizetype(x) * bytes);
    }
    return {};
}

// Packets of a repeated pixel or of stored pixels, which may run on from one
// row into the next; read until the region's last row is done.
QString readRunLengths(QIODevice &file, const Header &h, const QRect &region, QImage &pixels)
{
    if (!file.seek(h.dataOffset))
        return reasons::incomplete();
    ChunkedBytes chunks(file);
    auto take = [&](quint8 *into, int count) {
        for (int i = 0; i < count; ++i) {
            const int byte = chunks.next();
            if (byte < 0)
                return false;
            into[i] = quint8(byte);
        }
        return true;
    };
    const int bytes = h.pixelBytes();
    const qint64 end = (qint64(region.bottom()) + 1) * h.width;
    quint8 stored[4] = {};
    for (qint64 next = 0; next < end;) {
        quint8 packet = 0;
        if (!take(&packet, 1))
            return reasons::incomplete();
        const int count = (packet & 0x7F) + 1;
        const bool repeated = packet & 0x80;
        for (int i = 0; i < count && next < end; ++i, ++next) {
            if ((i == 0 || !repeated) && !take(stored, bytes))
                return reasons::incomplete();
            const qint64 y = next / h.width, x = next % h.width;
            if (region.contains(int(x), int(y)))
                reinterpret_cast<QRgb *>(pixels.scanLine(int(y) - region.top()))[x - region.left()] = pixelOf(h, stored);
        }
    }
    return {};
}

} // namespace

QString readTga(QIODevice &file, const QRect &wanted, StoredPicture &out)
{
    if (!file.seek(0))
        return reasons::incomplete();
    Header h;
    if (QString problem = readHeader(file, h); !problem.isEmpty())
        return problem;

    out.locate(QSize(h.width, h.height), h.orientation, wanted);
    out.model = ColourModel::Rgb;
    if (QString refusal = out.allocate(); !refusal.isEmpty())
        return refusal;
    return h.runLength() ? readRunLengths(file, h, out.region, out.pixels) : readRows(file, h, out.region, out.pixels);
}

} // namespace picture
