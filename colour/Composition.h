#pragma once

#include <functional>

namespace colour {

class Picture;
struct ChannelPlanes;

// Where the composition reads each channel's percentage (0 to 500).
struct Percentages
{
    std::function<int()> red;
    std::function<int()> green;
    std::function<int()> blue;
};

// One channel's share: plane value times percentage over 100, rounded to the
// nearest whole number with halves to even. It may exceed 255; the colour
// value saturates it.
int weightedComponent(int planeValue, int percent);

// Paints the target from the planes, weighting each channel by its
// percentage, over the source's drawing area.
void compose(const Picture &source, Picture &target, const ChannelPlanes &planes,
             const Percentages &percent);

} // namespace colour
