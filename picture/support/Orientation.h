#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>

namespace picture {

// How a stored picture turns upright, numbered as EXIF and TIFF number it:
// the first word names where the stored top row goes, the second where the
// stored left column goes.
enum class Orientation {
    TopLeft = 1,  // as stored
    TopRight,     // mirrored left to right
    BottomRight,  // turned half round
    BottomLeft,   // mirrored top to bottom
    LeftTop,      // mirrored along the main diagonal (transposed)
    RightTop,     // turned a quarter clockwise
    RightBottom,  // mirrored along the other diagonal
    LeftBottom,   // turned a quarter anticlockwise
};

// The orientation a TIFF tag or EXIF value gives; anything else reads as stored.
Orientation orientationFromTag(int value);

// The orientation an EXIF block states (with or without its "Exif\0\0" lead);
// TopLeft when it states none or cannot be read.
Orientation exifOrientation(const QByteArray &exif);

// The picture's size once upright.
QSize uprightSize(QSize stored, Orientation orientation);

// The part of the upright picture shown where `wanted` is asked for: of
// wanted's size or the picture's, whichever is less on each side, moved as
// little as it takes to lie within the picture (so a picture no larger than
// the box always shows from its top-left).
QRect uprightPart(QSize stored, Orientation orientation, QRect wanted);

// The part of the stored picture that becomes uprightPart() once upright.
QRect storedRegion(QSize stored, Orientation orientation, QRect wanted);

// Where the grid of a picture read at a reduction (each pixel standing for
// `reduction` x `reduction` stored ones, the last row and column for what is
// left) starts once upright, in the upright picture's pixels above and left
// of its top-left: the short row or column comes first where the stored
// right or bottom edge turns into the upright left or top.
QPoint uprightLead(QSize stored, Orientation orientation, int reduction);

// The region's pixels turned upright.
QImage upright(const QImage &region, Orientation orientation);

} // namespace picture
