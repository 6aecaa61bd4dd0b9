// ICO: a directory of the same picture at several sizes, each a PNG or a BMP
// without its file header whose rows are followed by a mask of transparent
// pixels. The largest is shown, as a viewer shows a picture, and is read by
// the PNG or BMP reader from its bytes, so that each keeps its own limits;
// Qt's reader would hand a PNG inside to Qt's PNG reader, which allocates
// what its header claims.
#include "ByteReader.h"
#include "Readers.h"
#include "Reasons.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QtEndian>

#include <algorithm>

namespace picture {

namespace {

const QString Format = QStringLiteral("ICO");

constexpr int EntrySize = 16;

struct Entry
{
    qint64 pixels = 0;
    int bits = 0;
    quint32 bytes = 0, offset = 0;
};

// The largest picture, the deepest of those as large, the first of those.
QString chooseEntry(QIODevice &file, Entry &chosen)
{
    const QByteArray head = file.read(6);
    if (head.size() < 6)
        return reasons::incomplete();
    const int count = ByteReader(head, ByteReader::Order::LittleEndian).u16At(4);
    const QByteArray directory = file.read(qint64(count) * EntrySize);
    if (directory.size() < count * EntrySize)
        return reasons::incomplete();
    const ByteReader fields(directory, ByteReader::Order::LittleEndian);
    for (int i = 0; i < count; ++i) {
        const int at = i * EntrySize;
        const auto side = [&](int offset) { return quint8(directory[at + offset]) ? quint8(directory[at + offset]) : 256; };
        const Entry entry{qint64(side(0)) * side(1), fields.u16At(at + 6), fields.u32At(at + 8), fields.u32At(at + 12)};
        if (entry.pixels > chosen.pixels || (entry.pixels == chosen.pixels && entry.bits > chosen.bits))
            chosen = entry;
    }
    if (!chosen.bytes)
        return reasons::damaged(Format, QCoreApplication::translate("picture", "it holds no picture"));
    return {};
}

// The entry's bitmap as a BMP file: a file header before it, the height
// halved (the header counts the mask's rows too), and 32-bit pixels given
// their fourth byte as alpha through bit fields. Empty where its size or
// depth cannot be a picture's.
QByteArray asBmpFile(const QByteArray &bitmap, qint64 &maskOffset, qint64 &width, qint64 &height, int &bits)
{
    const ByteReader fields(bitmap, ByteReader::Order::LittleEndian);
    const quint32 infoSize = fields.u32At(0);
    width = qint32(fields.u32At(4));
    height = qint32(fields.u32At(8)) / 2;
    bits = fields.u16At(14);
    if (width <= 0 || height <= 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return {};
    QByteArray info = bitmap.left(qMin<qint64>(infoSize, bitmap.size()));
    if (info.size() >= 12)
        qToLittleEndian(qint32(height), info.data() + 8);
    QByteArray masks;
    if (bits == 32 && infoSize == 40 && info.size() == 40 && fields.u32At(16) == 0) {
        qToLittleEndian(quint32(6), info.data() + 16);  // bit fields with alpha
        masks = QByteArray("\0\0\xFF\0" "\0\xFF\0\0" "\xFF\0\0\0" "\0\0\0\xFF", 16);
    }
    const quint32 used = infoSize >= 36 ? fields.u32At(32) : 0;
    const qint64 paletteBytes = bits <= 8 ? 4 * qint64(used && used < (1u << bits) ? used : 1u << bits) : 0;
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    // Rows the bitmap cannot hold leave no room for the mask either.
    maskOffset = height > bitmap.size() / rowBytes ? bitmap.size() : infoSize + paletteBytes + rowBytes * height;

    QByteArray file("BM");
    const qint64 headers = 14 + info.size() + masks.size();
    file.append(QByteArray(12, '\0'));
    qToLittleEndian(quint32(headers + paletteBytes), file.data() + 10);
    return file + info + masks + bitmap.mid(info.size());
}

// Pixels whose mask bit is set are transparent. Rows run bottom up, as the
// bitmap's do, each padded to four bytes.
QString applyMask(const QByteArray &bitmap, qint64 maskOffset, qint64 width, qint64 height, StoredPicture &out)
{
    const qint64 rowBytes = (width + 31) / 32 * 4;
    for (int y = out.region.top(); y <= out.region.bottom(); ++y) {
        const qint64 row = maskOffset + (height - 1 - y) * rowBytes;
        if (row + rowBytes > bitmap.size())
            return reasons::incomplete();
        const auto *mask = reinterpret_cast<const quint8 *>(bitmap.constData() + row);
        auto *line = reinterpret_cast<QRgb *>(out.pixels.scanLine(y - out.region.top()));
        for (int x = out.region.left(); x <= out.region.right(); ++x)
            if (mask[x / 8] & (0x80 >> (x % 8)))
                line[x - out.region.left()] &= 0x00FFFFFFu;
    }
    return {};
}

// Icons made before alpha store 32-bit pixels whose fourth byte is 0 and
// give their shape by the mask alone; browsers show them so.
bool withoutAlpha(const QByteArray &bitmap, qint64 pixelsAt, qint64 maskOffset)
{
    for (qint64 at = pixelsAt + 3; at < std::min<qint64>(maskOffset, bitmap.size()); at += 4)
        if (bitmap[at])
            return false;
    return true;
}

} // namespace

QString readIco(QIODevice &file, const QRect &wanted, StoredPicture &out)
{
    if (!file.seek(0))
        return reasons::incomplete();
    Entry entry;
    if (QString problem = chooseEntry(file, entry); !problem.isEmpty())
        return problem;
    // The entry's bytes are read whole: they are in the file, and a picture
    // of at most 256 x 256 takes a few hundred KiB.
    if (QString refusal = MemoryRule::onTrust(0, 0, entry.bytes, MemoryRule::OneBuffer); !refusal.isEmpty())
        return refusal;
    if (qint64(entry.offset) + entry.bytes > file.size() || !file.seek(entry.offset))
        return reasons::incomplete();
    const QByteArray bitmap = file.read(entry.bytes);
    if (bitmap.size() < qsizetype(entry.bytes))
        return reasons::incomplete();

    if (bitmap.startsWith("\x89PNG\r\n\x1A\n")) {
        QBuffer png;
        png.setData(bitmap);
        png.open(QIODevice::ReadOnly);
        return readPng(png, wanted, out);
    }
    qint64 maskOffset = 0, width = 0, height = 0;
    int bits = 0;
    const QByteArray bmpFile = asBmpFile(bitmap, maskOffset, width, height, bits);
    if (bmpFile.isEmpty())
        return reasons::damaged(Format, QCoreApplication::translate("picture", "its size or depth cannot be read"));
    QBuffer bmp;
    bmp.setData(bmpFile);
    bmp.open(QIODevice::ReadOnly);
    if (QString problem = readBmp(bmp, wanted, out); !problem.isEmpty())
        return problem;
    if (bits == 32) {
        const quint32 pixelsAt = ByteReader(bitmap, ByteReader::Order::LittleEndian).u32At(0);
        if (!withoutAlpha(bitmap, pixelsAt, maskOffset))
            return {};
        for (int y = 0; y < out.pixels.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(out.pixels.scanLine(y));
            for (int x = 0; x < out.pixels.width(); ++x)
                line[x] |= 0xFF000000u;
        }
    }
    return applyMask(bitmap, maskOffset, width, height, out);
}

} // namespace picture
