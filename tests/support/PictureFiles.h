#pragma once

// Picture files that tests make for themselves: good ones in every format the
// program reads, and broken ones that show a fault.

#include <QByteArray>
#include <QImage>

#include <initializer_list>
#include <QTemporaryDir>

// A busy picture that every format stores exactly, GIF's 256 colours included:
// each 4 x 4 cell gets one of 64 colours, so cut-off data shows at any row.
QImage pattern(QSize size);

// A picture whose pixels spell out their own position, so that a part read
// from the wrong place differs: red and green are x and y within a square of
// 256, blue 16 times the square's column plus its row. With a `shift`, red
// counts from it instead: another picture of the same size.
QRgb spelled(int x, int y);
QImage spelledOut(QSize size, int shift = 0);

// The pixels row after row, `width` to a row (all in one row by default), in Format_ARGB32.
QImage pixelsOf(std::initializer_list<QRgb> pixels, int width = 0);

// The picture in a format Qt writes; quality -1 is the writer's default.
QByteArray encode(const QImage &image, const char *format, int quality = -1);

// The picture as a GIF, which Qt reads but cannot write.
QByteArray gif(const QImage &image);

// A run-length (RLE8) BMP, which Qt cannot write: runs of one colour with each
// row closed, or the given run-length data instead.
QByteArray rle8Bmp(QSize size, QByteArray data = {});

// Small real files whose headers claim a huge picture: decompression bombs.
QByteArray jpegClaiming(quint16 width, quint16 height);
QByteArray pngClaiming(quint32 width, quint32 height);
QByteArray gifClaiming(quint16 width, quint16 height);
QByteArray bmpClaiming(qint32 width, qint32 height);

// A folder that lives as long as the test and files written into it.
class TempFiles
{
public:
    TempFiles();

    QString write(const QString &name, const QByteArray &bytes);
    QByteArray bytes(const QString &name) const;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};
