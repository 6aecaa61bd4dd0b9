#pragma once

#include <algorithm>
#include <cstdint>

namespace colour {

// One colour as 0x00BBGGRR: red in the low byte, then green, then blue.
using ColourValue = std::uint32_t;

// Components arrive as never-negative 16-bit integers; anything above 255
// saturates rather than spilling into the next channel.
constexpr ColourValue colourValue(int red, int green, int blue)
{
    const auto clamp = [](int c) { return static_cast<ColourValue>(std::clamp(c, 0, 255)); };
    return clamp(red) + 256u * clamp(green) + 65536u * clamp(blue);
}

} // namespace colour
