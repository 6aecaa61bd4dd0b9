#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

// What the readers' tests compare against: decodes made by other programs,
// never by the readers under test.
namespace reference {

// ImageMagick's decode of `region` of the file's first picture, as stored
// (no auto-orient), with `options` (e.g. "-profile", path) before the crop.
// Format_ARGB32, non-premultiplied; null if ImageMagick cannot read the file.
QImage magickRegion(const QString &path, const QRect &region, const QStringList &options = {});

// The same region's 8-bit samples as ImageMagick writes them raw in `raw`
// ("rgba", "cmyk", ...); empty if ImageMagick cannot read the file.
QByteArray magickSamples(const QString &path, const QRect &region, const QString &raw, const QStringList &options = {});

// Runs a tool, true when it exits with 0.
bool run(const QString &program, const QStringList &arguments);

// Fills and frees heap blocks, so a reader that uses memory it never wrote
// would show a different picture after each fill.
void dirtyTheHeap(unsigned char fill);

} // namespace reference
