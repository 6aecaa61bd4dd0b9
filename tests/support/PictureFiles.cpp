/*
 * Builds test pictures and the bytes of picture files made from them. Synthetic images go either
 * through Qt's writers or through hand-built encoders for GIF and RLE8 BMP. The claiming functions
 * encode a 16 x 16 pattern and then overwrite the size fields in its header using the byte helpers
 * in the anonymous namespace. TempFiles keeps one temporary folder for the test's life: write
 * stores bytes there and returns the path, and bytes reads them back. Any failure to create or
 * write stops the run with qFatal.
 */
#include "PictureFiles.h"

#include <QBuffer>
#include <QImageWriter>

namespace {

// Bitwise CRC-32 as PNG chunks use it: start at all ones, shift bits out lowest first, and invert
// at the end.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Overwrites size bytes at at, most significant first: 0x0102 with size 2 gives 01 02. The array
// must already hold at + size bytes.
void putBigEndian(QByteArray &bytes, qsizetype at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char((value >> (8 * (size - 1 - i))) & 0xFF);
}

// Same as above but least significant first: 0x0102 gives 02 01.
void putLittleEndian(QByteArray &bytes, qsizetype at, quint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xFF);
}

} // namespace

QImage pixelsOf(std::initializer_list<QRgb> pixels, int width)
{
    if (width == 0)
        width = int(pixels.size());
    // Height is the count divided by width: six pixels with width 3 give 3 x 2.
    QImage image(width, int(pixels.size()) / width, QImage::Format_ARGB32);
    int i = 0;
    for (const QRgb pixel : pixels) {
        image.setPixel(i % width, i / width, pixel);
        ++i;
    }
    return image;
}

QImage pattern(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // For example x 8, y 4 gives cell 27, so red 3*85=255, green (6%4)*85=170 and blue
            // 1*85=85. Each channel takes four levels, which gives 64 colours.
            const int cell = (x / 4) * 7 + (y / 4) * 13;
            image.setPixel(x, y, qRgb((cell % 4) * 85, ((cell / 4) % 4) * 85, ((cell / 16) % 4) * 85));
        }
    return image;
}

QRgb spelled(int x, int y)
{
    return qRgb(x & 255, y & 255, 16 * (x >> 8) + (y >> 8));
}

QImage spelledOut(QSize size, int shift)
{
    QImage image(size, QImage::Format_RGB32);
    // Red and green come from the shifted position, blue from the unshifted one: with shift 300,
    // pixel (10,0) is red 310&255=54, green 0, blue 0.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, spelled(x + shift, y) & ~0xff | qBlue(spelled(x, y)));
    return image;
}

QByteArray encode(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    // Stops the run instead of returning empty bytes that a test would misread as a file.
    if (!writer.write(image))
        qFatal("cannot write %s: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

// Qt reads GIF but cannot write it. Each pixel goes out as a literal 9-bit
// code, with a clear code often enough that the code width never grows; fully
// transparent pixels get a colour of their own marked transparent.
QByteArray gif(const QImage &image)
{
    QList<QRgb> palette;
    const bool transparent = image.hasAlphaChannel();
    // Palette slot 0 is kept for transparent pixels, so the control block can name index 0.
    if (transparent)
        palette.append(0);
    QByteArray codes;
    quint32 bits = 0;
    int bitCount = 0;
    // Packs 9-bit codes lowest bit first and emits each whole byte. put(256) from empty emits 00
    // and leaves one bit pending.
    const auto put = [&](int code) {
        bits |= quint32(code) << bitCount;
        for (bitCount += 9; bitCount >= 8; bitCount -= 8, bits >>= 8)
            codes.append(char(bits & 0xFF));
    };
    int sinceClear = 0;
    put(256);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Alpha is forced opaque so that pixels differing only in alpha share one entry.
            // Opaque black becomes 0xFF000000, which is distinct from the transparent 0.
            const QRgb colour = transparent && qAlpha(pixel) == 0 ? 0 : (pixel | 0xFF000000u);
            qsizetype index = palette.indexOf(colour);
            if (index < 0) {
                index = palette.size();
                palette.append(colour);
                if (palette.size() > 256)
                    qFatal("more than 256 colours for a GIF");
            }
            // This allows at most 249 pixel codes between clears, so the decoder's table grows
            // from 258 to at most 506 entries, below the 512 that would widen codes.
            if (++sinceClear == 250) {
                put(256);
                sinceClear = 1;
            }
            put(int(index));
        }
    put(257);
    // Flushes the last partial byte.
    if (bitCount > 0)
        codes.append(char(bits & 0xFF));

    QByteArray out("GIF89a");
    const auto le16 = [&out](int v) { out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    le16(image.width());
    le16(image.height());
    // 0xF7 declares a global table of 2^(7+1) = 256 colours; then background index 0 and no aspect
    // ratio.
    out.append(char(0xF7)).append('\0').append('\0');
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < palette.size() ? palette[i] : 0;
        out.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
    }
    if (transparent)
        out.append(QByteArray("\x21\xF9\x04\x01\x00\x00\x00\x00", 8));
    out.append(char(0x2C));
    le16(0);
    le16(0);
    le16(image.width());
    le16(image.height());
    // The descriptor has no local table, followed by LZW minimum code size 8, so 256 is clear and
    // 257 is end.
    out.append('\0').append(char(8));
    // Data goes out as sub-blocks of at most 255 bytes, each led by its length, then a zero block
    // and the trailer.
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        out.append(char(block.size())).append(block);
    }
    out.append('\0').append(char(0x3B));
    return out;
}

// Qt cannot write run-length (RLE8) BMPs: 8-bit pixels in runs of one colour,
// each row closed by an end-of-line code unless other codes are given.
QByteArray rle8Bmp(QSize size, QByteArray data)
{
    const bool runs = data.isEmpty();
    for (int y = 0; runs && y < size.height(); ++y) {
        // Runs of up to 8 pixels: width 20, row 0 gives (8,0), (8,1), (4,2).
        for (int x = 0; x < size.width(); x += 8) {
            data.append(char(qMin(8, size.width() - x)));
            data.append(char((x / 8 + y) % 16));
        }
        data.append('\0').append('\0');  // end of row
        if (y == size.height() - 1)
            data.append('\0').append('\1');  // end of picture
    }
    QByteArray bmp;
    const auto le = [&bmp](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            bmp.append(char((value >> (8 * i)) & 0xFF));
    };
    // File header, info header and 16 palette entries: 118 bytes before the pixels.
    const quint32 offset = 14 + 40 + 16 * 4;
    bmp.append("BM");
    le(offset + quint32(data.size()), 4);
    le(0, 4);
    le(offset, 4);
    le(40, 4);
    le(quint32(size.width()), 4);
    le(quint32(size.height()), 4);
    le(1, 2);
    le(8, 2);
    le(1, 4);  // RLE8
    le(quint32(data.size()), 4);
    le(2835, 4);
    le(2835, 4);
    le(16, 4);
    le(0, 4);
    for (int i = 0; i < 16; ++i)
        le(qRgb(i * 16, 255 - i * 16, (i * 64) & 0xFF), 4);
    return bmp + data;
}

QByteArray jpegClaiming(quint16 width, quint16 height)
{
    QByteArray bytes = encode(pattern(QSize(16, 16)), "jpeg");
    // After the SOF0 marker come length (2), precision (1), height, then width.
    const qsizetype sof = bytes.indexOf("\xFF\xC0");
    putBigEndian(bytes, sof + 5, height, 2);
    putBigEndian(bytes, sof + 7, width, 2);
    return bytes;
}

QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray bytes = encode(pattern(QSize(16, 16)), "png");
    // After the 8-byte signature and the IHDR length and type, width is at 16 and height at 20.
    // The CRC covers type plus 13 data bytes (17 from 12) and sits at 29.
    putBigEndian(bytes, 16, width, 4);
    putBigEndian(bytes, 20, height, 4);
    putBigEndian(bytes, 29, crc32(bytes.mid(12, 17)), 4);
    return bytes;
}

QByteArray gifClaiming(quint16 width, quint16 height)
{
    QByteArray bytes = gif(pattern(QSize(16, 16)));
    // Only the logical screen size after "GIF89a" changes; the image descriptor still says 16 x
    // 16.
    putLittleEndian(bytes, 6, width, 2);
    putLittleEndian(bytes, 8, height, 2);
    return bytes;
}

QByteArray bmpClaiming(qint32 width, qint32 height)
{
    QByteArray bytes = encode(pattern(QSize(16, 16)), "bmp");
    // Width and height of the info header; signed values let a test store a negative height.
    putLittleEndian(bytes, 18, quint32(width), 4);
    putLittleEndian(bytes, 22, quint32(height), 4);
    return bytes;
}

TempFiles::TempFiles()
{
    if (!m_dir.isValid())
        qFatal("cannot make a temporary folder");
}

QString TempFiles::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    // A short write counts as a failure just as a failed open does.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray TempFiles::bytes(const QString &name) const
{
    // Empty rather than fatal: data functions also run, without the files,
    // when only the test's rows are listed.
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
