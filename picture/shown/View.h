#pragma once

#include "Zoom.h"

#include <QPoint>
#include <QRect>
#include <QSize>

// What the source box shows of a picture of `whole` pixels in a box of `box`:
// the zoom, and the part of the zoomed picture, in its pixels.
struct View
{
    Zoom zoom;
    QRect part;

    bool operator==(const View &) const = default;

    // The view at `zoom` whose top-left is `topLeft`, moved as little as it
    // takes to lie within the zoomed picture, and no larger than it.
    static View placed(const Zoom &zoom, QPoint topLeft, QSize whole, QSize box);
    // The view at `zoom` that keeps the picture's pixel under `anchor`, a
    // point of the box, under it, as far as the picture's edges allow.
    View zoomedTo(const Zoom &zoom, QPoint anchor, QSize whole, QSize box) const;
    // The stored pixels a view at own size or magnified shows, wholly or in part.
    QRect storedPart() const;
    // The picture's own pixels the part shows, wholly or in part, at any zoom.
    QRect partOfWhole(QSize whole, QSize box) const;
};
