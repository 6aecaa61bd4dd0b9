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

quint32 bigEndian(const QByteArray &bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// The size the file's header claims, where Qt reports another or none: libpng
// refuses to read the size of a PNG over a million rows.
std::pair<qint64, qint64> claimedSides(const QByteArray &qtName, const QByteArray &header)
{
    if (qtName == "png" && header.size() >= 24 && header.mid(12, 4) == "IHDR")
        return {bigEndian(header, 16, 4), bigEndian(header, 20, 4)};
    return {0, 0};
}

QString readWithQt(QIODevice &file, QSize shown, StoredPicture &out, const QByteArray &qtName, const QString &name)
{
    const auto [claimedWidth, claimedHeight] = claimedSides(qtName, file.peek(34));
    QSize size;
    {
        QImageReader header(&file, qtName);
        size = header.size();
    }
    // Unsigned: two 32-bit PNG sides multiply past what a signed 64-bit count holds.
    if (quint64(claimedWidth) * quint64(claimedHeight) > quint64(MaxPixels))
        return reasons::tooLarge(claimedWidth, claimedHeight);
    if (!size.isValid() || size.isEmpty())
        return reasons::damaged(name, QStringLiteral("its size cannot be read"));
    if (qint64(size.width()) * size.height() > MaxPixels)
        return reasons::tooLarge(size.width(), size.height());
    out.size = size;
    out.region = storedRegion(size, Orientation::TopLeft, shown);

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

QString readPng(QIODevice &file, QSize shown, StoredPicture &out)
{
    return readWithQt(file, shown, out, "png", QStringLiteral("PNG"));
}

QString readWebp(QIODevice &file, QSize shown, StoredPicture &out)
{
    return readWithQt(file, shown, out, "webp", QStringLiteral("WebP"));
}

QString readHeif(QIODevice &, QSize, StoredPicture &)
{
    return QStringLiteral("it is a HEIF or AVIF picture, which this version cannot read yet.");
}

} // namespace picture
