#include "PictureLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cstring>

namespace PictureLoader {

namespace {

constexpr int AllocationLimitMb = int(MaxPixels * 4 / (1024 * 1024)) + 1;

QString refusal(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot open \u201C%1\u201D:\n%2").arg(QDir::toNativeSeparators(path), reason);
}

QString incomplete()
{
    return QStringLiteral("the file is incomplete: it ends before the picture does.");
}

quint32 littleEndian(const QByteArray &bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// Qt's BMP reader stops at the end of the file and leaves the rows it did not
// reach unwritten, so an uncompressed BMP must hold every row it declares.
bool bmpTooShort(QFile &file)
{
    const QByteArray header = file.read(34);
    if (header.size() < 34)
        return true;
    const quint32 dataOffset = littleEndian(header, 10, 4);
    const quint32 headerSize = littleEndian(header, 14, 4);
    if (headerSize < 40)  // OS/2 headers are rare; the reader checks those itself
        return false;
    const qint64 width = qint32(littleEndian(header, 18, 4));
    const qint64 height = qAbs(qint64(qint32(littleEndian(header, 22, 4))));
    const quint32 bitsPerPixel = littleEndian(header, 28, 2);
    const quint32 compression = littleEndian(header, 30, 4);
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (!uncompressed || width <= 0)
        return false;
    const qint64 rowBytes = ((width * bitsPerPixel + 31) / 32) * 4;
    return file.size() < qint64(dataOffset) + rowBytes * height;
}

// Qt's GIF reader shows a cut-off file's missing rows in black; a complete
// GIF ends with its trailer byte.
bool gifTooShort(QFile &file)
{
    char last = 0;
    return !file.seek(file.size() - 1) || !file.getChar(&last) || last != 0x3B;
}

// libjpeg pads a cut-off file with grey and only says so in a warning.
QString jpegWarning;
void catchJpegWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && context.category && std::strncmp(context.category, "qt.gui.imageio.jpeg", 19) == 0)
        jpegWarning = message;
}

QImage readCaught(QImageReader &reader)
{
    jpegWarning.clear();
    const QtMessageHandler previous = qInstallMessageHandler(catchJpegWarning);
    QImage image = reader.read();
    qInstallMessageHandler(previous);
    return image;
}

} // namespace

Result load(const QString &path, QSize shownArea)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {{}, refusal(path, QStringLiteral("the file does not exist."))};
    if (info.isDir())
        return {{}, refusal(path, QStringLiteral("it is a folder, not a picture file."))};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, refusal(path, QStringLiteral("you do not have permission to read it."))};
    if (file.size() == 0)
        return {{}, refusal(path, QStringLiteral("the file is empty."))};

    QImageReader reader(&file);
    reader.setAllocationLimit(AllocationLimitMb);
    const QByteArray format = reader.format();
    if (format.isEmpty() || !reader.canRead())
        return {{}, refusal(path, QStringLiteral("it is not a picture in a format this program reads."))};

    const QSize size = reader.size();
    if (size.isValid()) {
        if (size.width() > MaxSide || size.height() > MaxSide || qint64(size.width()) * size.height() > MaxPixels)
            return {{}, refusal(path, QStringLiteral("the picture is %1 \u00D7 %2 pixels; this program opens "
                                                     "pictures of up to 100 megapixels, neither side over %3.")
                                          .arg(size.width()).arg(size.height()).arg(MaxSide))};
        reader.setClipRect(QRect(QPoint(0, 0), size.boundedTo(shownArea)));
    }

    QFile structure(path);
    if (structure.open(QIODevice::ReadOnly)
        && ((format == "bmp" && bmpTooShort(structure)) || (format == "gif" && gifTooShort(structure))))
        return {{}, refusal(path, incomplete())};

    QImage picture = readCaught(reader);
    if (picture.isNull())
        return {{}, refusal(path, QStringLiteral("the file is damaged (%1).").arg(reader.errorString()))};
    if (jpegWarning.contains(QLatin1String("Premature end")))
        return {{}, refusal(path, incomplete())};
    return {picture.copy(QRect(QPoint(0, 0), picture.size().boundedTo(shownArea))), {}};
}

} // namespace PictureLoader
