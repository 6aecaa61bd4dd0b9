#pragma once

// What the picture tests compare with: ImageMagick's decode of the same file,
// and the tools that make the fixtures.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QStringList>

namespace reference {

// Runs a tool to its end (at most two minutes) and returns its standard
// error, its standard output in `output` if given; a tool that fails or
// cannot start stops the test program.
QString run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr);

// `to`, made by ImageMagick from `from` with `options` between them.
QString convert(const QString &from, const QStringList &options, const QString &to);

// ImageMagick's decode of `region` of the file's first picture after
// `options` (such as -auto-orient, or -profile to sRGB), as straight-alpha
// ARGB32 in sRGB, its 16-bit samples rounded to the nearest 8-bit level; the
// region is cut to the picture.
QImage magick(const QString &path, QRect region, const QStringList &options = {});

// Empty when every pixel's colour is within `tolerance` levels and its alpha
// within `alphaTolerance`; otherwise where and how they first differ. Colour
// is not compared where both are fully transparent.
QString difference(const QImage &got, const QImage &want, int tolerance, int alphaTolerance = 0);

// Hands the freed heap back full of a pattern, so that a picture holding
// never-written memory differs from one load to the next.
void dirtyTheHeap(unsigned char fill);

} // namespace reference
