#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Reads a picture file for a picture box. Only the top-left part that the box
// can show is kept, and JPEG decodes no further than that. No pixel is shown
// that the file does not hold: a file cut short before the shown part ends is
// refused with a reason, never half-shown.
namespace PictureLoader {

// Largest picture accepted. Every format but JPEG decodes the whole picture
// before the shown corner can be cut out, at 4 bytes a pixel (8 for 16-bit
// channels), so 100 megapixels cost up to about 400 MB (800 MB) for a moment;
// see docs/limits.md for the measurements behind it.
constexpr qint64 MaxPixels = 100'000'000;

struct Result
{
    QImage picture;  // null when refused; keeps the file's transparency
    QString error;   // empty when loaded: names the file and the reason
};

// shownArea is the box's drawing area; larger pictures are cut to it.
Result load(const QString &path, QSize shownArea);

} // namespace PictureLoader
