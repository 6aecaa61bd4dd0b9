#pragma once

// What the reader tests share: fixtures made by command-line tools, the
// reference decode they are compared with, and the checks on a reader's result.

#include "Readers.h"
#include "StoredPicture.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

namespace readerchecks {

using Reader = QString (*)(QIODevice &, QSize, picture::StoredPicture &);

// Runs a tool to its end; a failure fails the calling test with its output.
bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr);

// ImageMagick's decode of `region` of the file after `options` (such as
// -auto-orient or -profile), as straight-alpha ARGB32.
QImage magick(const QString &path, QRect region, const QStringList &options = {});

// The largest difference in any channel; where both pixels are fully
// transparent their colours do not count. -1 when the sizes differ.
int maxDifference(const QImage &a, const QImage &b);

// Reads the file; the result's reason is in `error`.
picture::StoredPicture read(Reader reader, const QString &path, QSize shown, QString &error);

// Peak resident memory growth in KiB while `work` runs.
template<typename Work>
long peakGrowthKiB(Work &&work);

long residentKiB(const char *field);
bool resetPeak();

template<typename Work>
long peakGrowthKiB(Work &&work)
{
    const long before = residentKiB("VmRSS");
    if (!resetPeak())
        return -1;
    work();
    return residentKiB("VmHWM") - before;
}

// ICC profiles written by Little CMS: sRGB for ImageMagick to convert to,
// and ProPhoto RGB (ROMM primaries, D50 white, gamma 1.8).
QByteArray srgbProfile();
QByteArray proPhotoProfile();

} // namespace readerchecks
