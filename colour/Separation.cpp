/*
 * Splits the source picture into the three channel planes and paints each channel alone, plus the
 * inverse, into four target pictures, pixel by pixel within the planes' 201-cell limit.
 */
#include "Separation.h"

#include "ChannelPlanes.h"
#include "Picture.h"

namespace colour {

void separate(const Picture &source, ChannelPlanes &planes,
              Picture &red, Picture &green, Picture &blue, Picture &inverted)
{
    const int width = ChannelPlane::fit(source.ScaleWidth());
    for (int x = 0; x < width; ++x) {
        const int height = ChannelPlane::fit(source.ScaleHeight());
        for (int y = 0; y < height; ++y) {
            const auto fx = static_cast<float>(x);
            const auto fy = static_cast<float>(y);
            const ColourValue c = source.Point(fx, fy);
            // Red is the lowest byte, so a mask suffices; dividing by 256 and 65536 moves green
            // and blue down.
            planes.RedPlane.set(x, y, static_cast<int>(c & 0xFFu));
            planes.GreenPlane.set(x, y, static_cast<int>((c & 0xFF00u) / 256));
            planes.BluePlane.set(x, y, static_cast<int>((c & 0xFF0000u) / 65536));

            const int r = planes.RedPlane.value(x, y);
            const int g = planes.GreenPlane.value(x, y);
            const int b = planes.BluePlane.value(x, y);
            red.PSet(fx, fy, colourValue(r, 0, 0));
            green.PSet(fx, fy, colourValue(0, g, 0));
            blue.PSet(fx, fy, colourValue(0, 0, b));
            // Each component is flipped: red 153, green 102, blue 51 inverts to 102, 153, 204.
            inverted.PSet(fx, fy, colourValue(255 - r, 255 - g, 255 - b));
        }
    }
}

} // namespace colour
