#include "PictureLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cerrno>
#include <cstring>

namespace PictureLoader {

namespace {

// Room for the largest accepted picture with 16-bit channels, which Qt 6 reads
// into 8 bytes a pixel; the pixel limit is checked from the header first, so
// this only stops a header that lies about the picture inside.
constexpr int AllocationLimitMb = int(MaxPixels * 8 / (1024 * 1024)) + 1;

// The formats whose behaviour on damaged and cut-off files has been checked
// (tests/controls/tst_pictureloader.cpp, fuzz/). Qt and its plugins read more
// (TGA, WBMP, ICNS, PPM, ...); those readers accept almost any bytes as a
// picture and were never checked for what they show of a cut-off file.
struct Format
{
    const char *qtName;
    const char *shownName;
};
constexpr Format Accepted[] = {{"jpeg", "JPEG"}, {"png", "PNG"}, {"bmp", "BMP"},
                               {"gif", "GIF"},   {"tiff", "TIFF"}, {"webp", "WebP"}};

const Format *accepted(const QByteArray &qtName)
{
    for (const Format &format : Accepted)
        if (qtName == format.qtName)
            return &format;
    return nullptr;
}

QString refusal(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot open \u201C%1\u201D:\n%2").arg(QDir::toNativeSeparators(path), reason);
}

QString incomplete()
{
    return QStringLiteral("the file is incomplete: it ends before the picture does.");
}

QString acceptedList()
{
    return QStringLiteral("this program reads JPEG, PNG, BMP, GIF, TIFF and WebP pictures.");
}

quint32 littleEndian(const QByteArray &bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

quint32 bigEndian(const QByteArray &bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

// The size the file's header claims, where Qt reports another or none: libpng
// refuses to read the size of a PNG over a million rows, Qt's BMP reader that
// of a BMP over 268 megapixels, and Qt's GIF reader reports the first image's
// size but allocates the whole screen the header declares. Without these the
// user would read "damaged" for a picture that is only too large.
// Unsigned: two 32-bit PNG sides multiply past what a signed 64-bit count holds.
quint64 claimedPixels(const QByteArray &qtName, const QByteArray &header)
{
    if (qtName == "png" && header.size() >= 24 && header.mid(12, 4) == "IHDR")
        return quint64(bigEndian(header, 16, 4)) * bigEndian(header, 20, 4);
    if (qtName == "gif" && header.size() >= 10)
        return quint64(littleEndian(header, 6, 2)) * littleEndian(header, 8, 2);
    if (qtName == "bmp" && header.size() >= 26 && littleEndian(header, 14, 4) >= 40)
        return quint64(qAbs(qint64(qint32(littleEndian(header, 18, 4)))))
               * quint64(qAbs(qint64(qint32(littleEndian(header, 22, 4)))));
    return 0;
}

enum class Coverage { Complete, CutOff, Gaps };

// Qt's BMP reader writes only the pixels the file gives and leaves the rest
// of its buffer as it found it: the rows an uncompressed file cut short never
// reaches, and in a run-length (RLE) file the pixels that a jump, an early end
// of line or an early end of picture skip, even in a whole file. Such pixels
// would differ from run to run, so the file must give every pixel.
// The picture's size has already been checked, so the sums cannot overflow.
Coverage bmpCoverage(const QByteArray &header, QFile &file, QSize size)
{
    if (header.size() < 34)
        return Coverage::CutOff;
    const quint32 dataOffset = littleEndian(header, 10, 4);
    const quint32 headerSize = littleEndian(header, 14, 4);
    if (headerSize < 40)  // OS/2 headers are rare and never compressed: the reader checks those itself
        return Coverage::Complete;
    const quint32 bitsPerPixel = littleEndian(header, 28, 2);
    const quint32 compression = littleEndian(header, 30, 4);
    if (compression == 0 || compression == 3 || compression == 6) {
        if (bitsPerPixel > 32)
            return Coverage::Complete;  // the reader refuses it
        const qint64 rowBytes = ((qint64(size.width()) * bitsPerPixel + 31) / 32) * 4;
        return file.size() < qint64(dataOffset) + rowBytes * size.height() ? Coverage::CutOff : Coverage::Complete;
    }
    const bool rle8 = compression == 1 && bitsPerPixel == 8;
    const bool rle4 = compression == 2 && bitsPerPixel == 4;
    if (!rle8 && !rle4)
        return Coverage::Complete;  // the reader refuses it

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
        } else if (value == 0) {  // end of line
            if (x < width)
                return Coverage::Gaps;
            x = 0;
            ++y;
        } else if (value == 1) {  // end of picture
            return y == height - 1 && x == width ? Coverage::Complete : Coverage::Gaps;
        } else if (value == 2) {  // jump
            return Coverage::Gaps;
        } else {  // literal pixels, padded to whole 16-bit words
            const qint64 bytes = rle8 ? value : (value + 1) / 2;
            if (!file.seek(file.pos() + bytes + (bytes & 1)) || file.pos() > file.size())
                return Coverage::CutOff;
            x = qMin(width, x + value);
        }
    }
    return Coverage::Complete;
}

// Qt's GIF reader shows a cut-off file's missing rows in black. Qt shows the
// first image only, so the file is complete enough when that image's data
// blocks all end inside the file; a missing trailer after them costs nothing.
bool gifTooShort(QFile &file)
{
    const qint64 size = file.size();
    qint64 at = 0;
    const auto byteAt = [&file](qint64 pos) {
        char c = 0;
        file.seek(pos);
        file.getChar(&c);
        return quint8(c);
    };
    const auto colourTableBytes = [](quint8 flags) { return (flags & 0x80) ? 3 * (2 << (flags & 7)) : 0; };
    // Data arrives in blocks led by their length; a zero length ends the run.
    const auto skipBlocks = [&]() {
        while (at < size) {
            const quint8 length = byteAt(at++);
            if (length == 0)
                return true;
            at += length;
        }
        return false;
    };

    if (size < 13)
        return true;
    at = 13 + colourTableBytes(byteAt(10));
    while (at < size) {
        const quint8 block = byteAt(at);
        if (block == 0x21) {  // extension: label, then data blocks
            at += 2;
            if (!skipBlocks())
                return true;
        } else if (block == 0x2C) {  // image: descriptor, colour table, code size, data blocks
            if (at + 10 > size)
                return true;
            at += 10 + colourTableBytes(byteAt(at + 9)) + 1;
            return !skipBlocks();
        } else {
            return false;  // not an image at all: the reader will say so
        }
    }
    return true;
}

// libjpeg pads a cut-off file with grey and only says so in a warning, either
// "premature end of data segment" or "Premature end of JPEG file". It gives
// only a file's first warning, so a cut-off file with an earlier fault still
// shows the padding: the same grey on every run, never unwritten memory.
QStringList jpegWarnings;
void catchJpegWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && context.category && std::strcmp(context.category, "qt.gui.imageio.jpeg") == 0)
        jpegWarnings.append(message);
}

QImage readCaught(QImageReader &reader)
{
    jpegWarnings.clear();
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
        return {{}, refusal(path, QStringLiteral("the file does not exist; it may have been moved or deleted."))};
    if (info.isDir())
        return {{}, refusal(path, QStringLiteral("it is a folder, not a picture file."))};
    // Opening a pipe waits for a writer, and a device never ends.
    if (!info.isFile())
        return {{}, refusal(path, QStringLiteral("it is not an ordinary file, so it cannot hold a picture."))};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const int cause = errno;
        if (!info.exists())
            return {{}, refusal(path, QStringLiteral("the file does not exist; it may have been moved or deleted."))};
        if (cause == EACCES || cause == EPERM)
            return {{}, refusal(path, QStringLiteral("you do not have permission to read it."))};
        return {{}, refusal(path, QStringLiteral("it cannot be read (%1).").arg(file.errorString()))};
    }
    if (file.size() == 0)
        return {{}, refusal(path, QStringLiteral("the file is empty."))};

    // The device has no name, so the format comes from the content alone: a
    // picture with the wrong extension still loads, and a misnamed file does not.
    QImageReader reader(&file);
    reader.setAllocationLimit(AllocationLimitMb);
    const QByteArray qtName = reader.format();
    if (qtName.isEmpty())
        return {{}, refusal(path, QStringLiteral("it is not a picture in a format this program reads; ") + acceptedList())};
    const Format *format = accepted(qtName);
    if (!format)
        return {{}, refusal(path, QStringLiteral("it is a %1 picture; ").arg(QString::fromLatin1(qtName.toUpper()))
                                      + acceptedList())};

    QFile structure(path);
    if (!structure.open(QIODevice::ReadOnly))
        return {{}, refusal(path, QStringLiteral("it cannot be read (%1).").arg(structure.errorString()))};
    // Enough for every header the checks below read.
    const QByteArray header = structure.read(34);
    const quint64 claimed = claimedPixels(qtName, header);
    const QSize size = reader.size();
    const auto tooLarge = [&](double pixels) {
        return refusal(path, QStringLiteral("the picture has %1 megapixels; this program opens pictures of up to "
                                            "%2 megapixels.")
                                 .arg(pixels / 1e6, 0, 'f', 1).arg(MaxPixels / 1'000'000));
    };
    if (claimed > quint64(MaxPixels))
        return {{}, tooLarge(double(claimed))};
    if (!size.isValid() || size.isEmpty())
        return {{}, refusal(path, QStringLiteral("the %1 picture in it is damaged: its size cannot be read.")
                                      .arg(QLatin1String(format->shownName)))};
    if (qint64(size.width()) * size.height() > MaxPixels)
        return {{}, tooLarge(double(size.width()) * size.height())};
    const QRect shown(QPoint(0, 0), size.boundedTo(shownArea));
    reader.setClipRect(shown);

    const Coverage coverage = qtName == "bmp" ? bmpCoverage(header, structure, size)
                              : qtName == "gif" && gifTooShort(structure) ? Coverage::CutOff
                                                                        : Coverage::Complete;
    if (coverage == Coverage::CutOff)
        return {{}, refusal(path, incomplete())};
    if (coverage == Coverage::Gaps)
        return {{}, refusal(path, QStringLiteral("the BMP picture in it leaves some pixels out, and what they "
                                                 "should show is not defined."))};

    QImage picture = readCaught(reader);
    for (const QString &warning : std::as_const(jpegWarnings))
        if (warning.contains(QLatin1String("premature end"), Qt::CaseInsensitive))
            return {{}, refusal(path, incomplete())};
    if (picture.isNull())
        return {{}, refusal(path, QStringLiteral("the %1 picture in it is damaged (%2).")
                                      .arg(QLatin1String(format->shownName), reader.errorString()))};
    if (picture.size() != shown.size())
        picture = picture.copy(QRect(QPoint(0, 0), picture.size().boundedTo(shownArea)));
    return {picture, {}};
}

} // namespace PictureLoader
