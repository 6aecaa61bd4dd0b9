#pragma once

#include "ChannelPlane.h"

namespace colour {

// The three planes that the separation writes and the probe and the
// composition read.
struct ChannelPlanes
{
    ChannelPlane RedPlane;
    ChannelPlane GreenPlane;
    ChannelPlane BluePlane;
};

} // namespace colour
