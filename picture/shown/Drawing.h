#pragma once

#include "PictureInput.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <atomic>

// How the shown pixels are drawn from what is held of a picture, apart from
// who asks and on which thread.
namespace drawing {

// The part of `source` magnified `times` whose top-left is `offset` and
// whose size is `size`: each source pixel a square of its own value.
QImage magnified(const QImage &source, int times, QPoint offset, QSize size);

// The part `part` of `whole` (Format_ARGB32) zoomed out as `zoom` says:
// each pixel the area average of those it covers.
QImage averaged(const QImage &whole, const picture::ZoomedOut &zoom, const QRect &part);

// The whole picture of `whole` pixels, converted from a reader's decode a
// band of rows at a time: a move from the decode waits for one band at most,
// and no more than a band is held beside the whole. Null where a band fails;
// once `stop` is set, the bands left are not converted.
QImage converted(picture::Decoded &decoded, QSize whole, const std::atomic<bool> &stop);

} // namespace drawing
