/*
 * Words the refusals readers give, each through QCoreApplication::translate in the "picture"
 * context so a translation can replace it; sizeOf gives the shared phrase for a picture's sides
 * and megapixels, which tooLarge, tooManyToAverage, tooLong and beyondMemory build on.
 */
#include "Reasons.h"

#include <QCoreApplication>

namespace picture::reasons {

namespace {

QString sizeOf(qint64 width, qint64 height)
{
    // Megapixels are worked out in doubles, so the product cannot overflow, and shown to one
    // decimal: 6000 × 4000 reads "24.0 megapixels".
    return QCoreApplication::translate("picture", "%1 \u00D7 %2 pixels (%3 megapixels)")
        .arg(width)
        .arg(height)
        .arg(double(width) * double(height) / 1e6, 0, 'f', 1);
}

} // namespace

QString incomplete()
{
    return QCoreApplication::translate("picture", "the file is incomplete: it ends before the picture does.");
}

QString damaged(const QString &format, const QString &detail)
{
    if (detail.isEmpty())
        return QCoreApplication::translate("picture", "the %1 picture in it is damaged.").arg(format);
    return QCoreApplication::translate("picture", "the %1 picture in it is damaged (%2).").arg(format, detail);
}

QString tooLarge(qint64 width, qint64 height, qint64 limit)
{
    // The limit is shown in megapixels to at most four significant digits, so 100,000,000 reads
    // "100" and 24,000,000 reads "24".
    return QCoreApplication::translate(
        "picture", "the picture is %1, more than the %2 megapixels this program opens of such a picture.")
        .arg(sizeOf(width, height))
        .arg(double(limit) / 1e6, 0, 'g', 4);
}

QString tooManyToAverage(qint64 width, qint64 height, qint64 limit)
{
    return QCoreApplication::translate("picture",
        "zoomed out this far, the box would show the average of %1 of it, more than the %2 "
        "megapixels this program reads from a file for one view. Zoom in to see it.")
        .arg(sizeOf(width, height))
        .arg(double(limit) / 1e6, 0, 'g', 4);
}

QString tooLong(qint64 width, qint64 height, qint64 sideLimit)
{
    return QCoreApplication::translate("picture",
        "the picture is %1, longer than the %2 pixels a side this program opens of such a "
        "picture.")
        .arg(sizeOf(width, height))
        .arg(sideLimit);
}

QString beyondMemory(qint64 width, qint64 height, qint64 bytes, qint64 limit)
{
    // Bytes are shown in whole MiB: 67,108,864 bytes read "64".
    constexpr double MiB = 1024 * 1024;
    const QString cost = QCoreApplication::translate("picture",
        "reading it would take %1 MiB at once, more than the %2 MiB this program "
        "gives such a file.")
                             .arg(double(bytes) / MiB, 0, 'f', 0)
                             .arg(double(limit) / MiB, 0, 'f', 0);
    // Where the reader could not learn the picture's size before it had to stop.
    if (width <= 0 || height <= 0)
        return cost;
    // The cost phrase begins in lower case, so it follows "and" after the size.
    return QCoreApplication::translate("picture", "the picture is %1 and %2").arg(sizeOf(width, height), cost);
}

QString noMemory()
{
    return QCoreApplication::translate("picture", "there is not enough memory to read it.");
}

} // namespace picture::reasons
