#pragma once

#include "PictureInput.h"
#include "StoredPicture.h"

#include <functional>

namespace picture {

// The pixels of the upright picture at its own size that the zoomed-out part
// `wanted` covers, wholly or in part.
QRect zoomedCover(const QRect &wanted, const ZoomedOut &zoom);

// The zoomed-out part `wanted`, from `read`, which gives parts of the upright
// picture at its own size: read a band of rows at a time, each of at most
// `bandPixels`, and averaged as it comes. Refused as `read` refuses a band;
// where the picture read is not of zoom.whole pixels (the file has changed),
// given with the size it has and no picture.
ZoomedPart zoomedRead(const std::function<Loaded(const QRect &)> &read, const QRect &wanted, const ZoomedOut &zoom,
                      qint64 bandPixels);

// The zoomed-out part `wanted`, from the whole picture a reader gave at a
// reduced scale; where that picture is not of zoom.whole pixels (the file
// has changed), given with the size it has and no picture.
ZoomedPart zoomedFromReduced(const StoredPicture &stored, const QRect &wanted, const ZoomedOut &zoom);

} // namespace picture
