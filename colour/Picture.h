#pragma once

#include "ColourValue.h"

namespace colour {

// What the colour commands need of a picture box: the size of its drawing
// area in pixels, and reading and painting single pixels.
class Picture
{
public:
    virtual ~Picture() = default;

    virtual float ScaleWidth() const = 0;
    virtual float ScaleHeight() const = 0;
    virtual ColourValue Point(float x, float y) const = 0;
    virtual void PSet(float x, float y, ColourValue colour) = 0;
};

} // namespace colour
