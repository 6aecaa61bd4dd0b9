#pragma once

// What the reader tests compare with: ImageMagick's decode of the same file,
// and the tools that make the fixtures.

#include <QImage>
#include <QStringList>

namespace reference {

// Runs a tool to its end (at most a minute) and returns its standard error;
// a tool that fails or cannot start stops the test program.
QString run(const QString &program, const QStringList &arguments);

// ImageMagick's decode of the file's first picture after `options` (such as
// -auto-orient, or -profile to sRGB), cut to the top-left `shown` corner.
QImage magick(const QString &path, const QStringList &options, QSize shown);

// Empty when every pixel is within `tolerance` levels and the alpha matches;
// otherwise where and how they first differ. Colour is not compared where
// both are fully transparent.
QString difference(const QImage &got, const QImage &want, int tolerance);

// Hands the freed heap back full of a pattern, so that a picture holding
// never-written memory differs from one load to the next.
void dirtyTheHeap(unsigned char fill);

} // namespace reference
