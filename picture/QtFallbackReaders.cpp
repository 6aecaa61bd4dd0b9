// Stand-ins for the readers that have not landed yet: each reads its format
// through Qt's QImageReader, with the guards the program had before it read
// pictures itself. Delete a format's function here when its own reader lands,
// and this file with the last one.
#include "Readers.h"
#include "Reasons.h"

#include <QColorSpace>
#include <QImageReader>
#include <QIODevice>

#include <utility>

namespace picture {

namespace {

// Room for the largest accepted picture with 16-bit channels, which Qt 6 reads
// into 8 bytes a pixel; the pixel limit is checked from the header first.
constexpr int AllocationLimitMb = int(MaxPixels * 8 / (1024 * 1024)) + 1;

quint32 littleEndian(const QByteArray &bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// The size the file's header claims, where Qt reports another or none: Qt's
// BMP reader refuses to read the size of a BMP over 268 megapixels.
std::pair<qint64, qint64> claimedSides(const QByteArray &qtName, const QByteArray &header)
{
    if (qtName == "bmp" && header.size() >= 26 && littleEndian(header, 14, 4) >= 40)
        return {qAbs(qint64(qint32(littleEndian(header, 18, 4)))), qAbs(qint64(qint32(littleEndian(header, 22, 4))))};
    return {0, 0};
}

enum class Coverage { Complete, CutOff, Gaps };

// Qt's BMP reader leaves the pixels a cut-off file or an RLE jump, early end of
// line or early end of picture skips as it found them: the file must give every pixel.
Coverage bmpCoverage(const QByteArray &header, QIODevice &file, QSize size)
{
    if (header.size() < 34)
        return Coverage::CutOff;
    const quint32 dataOffset = littleEndian(header, 10, 4);
    const quint32 headerSize = littleEndian(header, 14, 4);
    if (headerSize < 40)
        return Coverage::Complete;
    const quint32 bitsPerPixel = littleEndian(header, 28, 2);
    const quint32 compression = littleEndian(header, 30, 4);
    if (compression == 0 || compression == 3 || compression == 6) {
        if (bitsPerPixel > 32)
            return Coverage::Complete;
        const qint64 rowBytes = ((qint64(size.width()) * bitsPerPixel + 31) / 32) * 4;
        return file.size() < qint64(dataOffset) + rowBytes * size.height() ? Coverage::CutOff : Coverage::Complete;
    }
    const bool rle8 = compression == 1 && bitsPerPixel == 8;
    const bool rle4 = compression == 2 && bitsPerPixel == 4;
    if (!rle8 && !rle4)
        return Coverage::Complete;

    if (!file.seek(dataOffset))
        return Coverage::CutOff;
    const qint64 width = size.width(), height = size.height();
    qint64 x = 0, y = 0;
    while (y < height) {
        char code[2];
        if (file.read(code, 2) != 2)
            return Coverage::CutOff;
        const quint8 count = quint8(code[0]), value = quint8(code[1]);
        if (count > 0) {
            x = qMin(width, x + count);
        } else if (value == 0) {
            if (x < width)
                return Coverage::Gaps;
            x = 0;
            ++y;
        } else if (value == 1) {
            return y == height - 1 && x == width ? Coverage::Complete : Coverage::Gaps;
        } else if (value == 2) {
            return Coverage::Gaps;
        } else {
            const qint64 bytes = rle8 ? value : (value + 1) / 2;
            if (!file.seek(file.pos() + bytes + (bytes & 1)) || file.pos() > file.size())
                return Coverage::CutOff;
            x = qMin(width, x + value);
        }
    }
    return Coverage::Complete;
}

QString readWithQt(QIODevice &file, QSize shown, StoredPicture &out, const QByteArray &qtName, const QString &name)
{
    const auto [claimedWidth, claimedHeight] = claimedSides(qtName, file.peek(34));
    QSize size;
    {
        QImageReader header(&file, qtName);
        size = header.size();
    }
    // Unsigned: two 32-bit sides multiply past what a signed 64-bit count holds.
    if (quint64(claimedWidth) * quint64(claimedHeight) > quint64(MaxPixels))
        return reasons::tooLarge(claimedWidth, claimedHeight);
    if (!size.isValid() || size.isEmpty())
        return reasons::damaged(name, QStringLiteral("its size cannot be read"));
    if (qint64(size.width()) * size.height() > MaxPixels)
        return reasons::tooLarge(size.width(), size.height());
    out.size = size;
    out.region = storedRegion(size, Orientation::TopLeft, shown);

    if (qtName == "bmp") {
        file.seek(0);
        const Coverage coverage = bmpCoverage(file.peek(34), file, size);
        if (coverage == Coverage::CutOff)
            return reasons::incomplete();
        if (coverage == Coverage::Gaps)
            return QStringLiteral("the BMP picture in it leaves some pixels out, and what they should show is not defined.");
    }
    file.seek(0);
    QImageReader reader(&file, qtName);
    reader.setAllocationLimit(AllocationLimitMb);
    reader.setAutoTransform(false);
    reader.setClipRect(out.region);
    const QImage image = reader.read();
    if (image.isNull())
        return reasons::damaged(name, reader.errorString());
    out.pixels = image.copy(QRect(QPoint(0, 0), out.region.size())).convertToFormat(QImage::Format_ARGB32);
    if (out.pixels.size() != out.region.size())
        return reasons::damaged(name);
    if (image.colorSpace().isValid())
        out.iccProfile = image.colorSpace().iccProfile();
    return {};
}

} // namespace

QString readBmp(QIODevice &file, QSize shown, StoredPicture &out)
{
    return readWithQt(file, shown, out, "bmp", QStringLiteral("BMP"));
}

QString readTiff(QIODevice &file, QSize shown, StoredPicture &out)
{
    return readWithQt(file, shown, out, "tiff", QStringLiteral("TIFF"));
}

} // namespace picture
