#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Reads a picture file for a picture box. Only the top-left part that the box
// can show is kept, and JPEG decodes no further than that. A file that cannot
// be shown exactly as stored is refused with a reason, never half-shown.
namespace PictureLoader {

// Largest picture accepted: 100 megapixels, neither side over 32767 pixels.
// Formats that must be decoded whole then need at most 400 MB.
constexpr qint64 MaxPixels = 100'000'000;
constexpr int MaxSide = 32767;

struct Result
{
    QImage picture;  // null when refused
    QString error;   // empty when loaded: names the file and the reason
};

Result load(const QString &path, QSize shownArea);

} // namespace PictureLoader
