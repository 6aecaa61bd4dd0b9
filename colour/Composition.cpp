/*
 * Recombines the three channel planes into one picture: each pixel's stored values are scaled by
 * their channel's percentage and packed into a colour painted on the target.
 */
#include "Composition.h"

#include "ChannelPlanes.h"
#include "Picture.h"

#include <cmath>
#include <cstdint>

namespace colour {

// For example, 255 at 150 percent gives 382.5, which rounds to 382, its even neighbour.
int weightedComponent(int planeValue, int percent)
{
    // nearbyint honours the default rounding mode: to nearest, halves to even.
    return static_cast<std::int16_t>(std::nearbyint(double(planeValue * percent) / 100.0));
}

void compose(const Picture &source, Picture &target, const ChannelPlanes &planes,
             const Percentages &percent)
{
    // The area is capped at the planes' 201 cells a side; unwritten cells read as 0.
    const int width = ChannelPlane::fit(source.ScaleWidth());
    for (int x = 0; x < width; ++x) {
        const int height = ChannelPlane::fit(source.ScaleHeight());
        for (int y = 0; y < height; ++y) {
            const int red = weightedComponent(planes.RedPlane.value(x, y), percent.red());
            const int green = weightedComponent(planes.GreenPlane.value(x, y), percent.green());
            const int blue = weightedComponent(planes.BluePlane.value(x, y), percent.blue());
            target.PSet(static_cast<float>(x), static_cast<float>(y), colourValue(red, green, blue));
        }
    }
}

} // namespace colour
