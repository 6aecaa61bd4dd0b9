#pragma once

#include <string>

namespace colour {

struct ChannelPlanes;

// The stored values of one pixel as the channel labels show them.
struct ProbeTexts
{
    std::string red;
    std::string green;
    std::string blue;
};

// Reads the planes at (x, y), each rounded to the nearest pixel with halves to even.
ProbeTexts probe(const ChannelPlanes &planes, float x, float y);

} // namespace colour
