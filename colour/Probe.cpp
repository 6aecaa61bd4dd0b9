/*
 * Reports the three planes' stored texts at the pixel nearest a point, empty where no value was
 * written.
 */
#include "Probe.h"

#include "ChannelPlanes.h"

#include <cmath>

namespace colour {

ProbeTexts probe(const ChannelPlanes &planes, float x, float y)
{
    const int i = static_cast<int>(std::nearbyint(x));
    const int j = static_cast<int>(std::nearbyint(y));
    return {planes.RedPlane.text(i, j), planes.GreenPlane.text(i, j), planes.BluePlane.text(i, j)};
}

} // namespace colour
