/*
 * Draws the shown pixels in three ways. magnified repeats each source pixel into a square by
 * nearest index, and converted builds a whole ARGB32 picture from a decode one band of rows at a
 * time. averaged splits a zoomed-out part into two row ranges, averages each on a processor of its
 * own, and stacks them back in order.
 */
#include "Drawing.h"

#include "AreaAverage.h"
#include "InHalves.h"
#include "LargeImage.h"
#include "MemoryRule.h"

#include <algorithm>

namespace drawing {

QImage magnified(const QImage &source, int times, QPoint offset, QSize size)
{
    const QImage from = source.convertToFormat(QImage::Format_ARGB32);
    QImage to(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        // The offset is in magnified pixels: with times 3 and offset x 4, output x 0 reads source
        // column 1, and x 2 reads column 2.
        const auto *in = reinterpret_cast<const QRgb *>(from.constScanLine((y + offset.y()) / times));
        auto *out = reinterpret_cast<QRgb *>(to.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            out[x] = in[(x + offset.x()) / times];
    }
    return to;
}

QImage converted(picture::Decoded &decoded, QSize whole, const std::atomic<bool> &stop)
{
    QImage picture = picture::largeImage(whole, QImage::Format_ARGB32);
    if (picture.isNull())
        return {};
    // At least one row per band, however wide the picture.
    const int bandRows = std::max(1, int(picture::MemoryRule::OwnUse / 32 / whole.width()));
    for (int top = 0; top < whole.height() && !stop; top += bandRows) {
        const QRect band(0, top, whole.width(), std::min(bandRows, whole.height() - top));
        const picture::Loaded loaded = decoded.part(band, &stop);
        // An error, or a size other than the one asked for (as from a file that has changed),
        // fails the whole conversion.
        if (!loaded.error.isEmpty() || loaded.whole != whole || loaded.part != band)
            return {};
        const QImage rows = loaded.picture.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < band.height(); ++y)
            std::copy_n(rows.constScanLine(y), rows.bytesPerLine(), picture.scanLine(top + y));
    }
    return picture;
}

// Far out it averages most of the picture, up to 96 MB, which one processor
// gets through at about 5 GB/s here: the part's upper and lower rows are
// averaged side by side, each on a processor of its own, which halves the step.
QImage averaged(const QImage &whole, const picture::ZoomedOut &zoom, const QRect &part)
{
    const auto average = [&](const QRect &rows) {
        picture::AreaAverage average(zoom.whole, zoom.size, rows);
        // The source rows the average needs are wrapped where they lie, which assumes whole is
        // Format_ARGB32, since its bytes are read as that format.
        const QRect needed = average.needed();
        // The rows wanted, without a copy.
        average.add(QImage(whole.constScanLine(needed.top()), whole.width(), needed.height(), whole.bytesPerLine(),
                           QImage::Format_ARGB32),
                    QPoint(0, needed.top()));
        return average.result();
    };
    QImage halves[2];
    picture::inHalves(part.height(), [&](int first, int end) {
        // The slot is chosen by whether the range starts at row 0, so the copy below stacks the
        // upper half first whichever half ends first.
        halves[first == 0 ? 0 : 1] = average(QRect(part.left(), part.top() + first, part.width(), end - first));
    });
    QImage result(part.size(), QImage::Format_ARGB32);
    int from = 0;
    for (const QImage &rows : halves) {
        for (int y = 0; y < rows.height(); ++y)
            std::copy_n(rows.constScanLine(y), rows.bytesPerLine(), result.scanLine(from + y));
        from += rows.height();
    }
    return result;
}

} // namespace drawing
