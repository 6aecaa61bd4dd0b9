#pragma once

#include <cmath>

// The window's layout unit: 1440 per inch, 15 per logical pixel.
namespace twips {

constexpr int PerPixel = 15;

constexpr float fromPixels(float pixels) { return pixels * PerPixel; }
inline int toPixels(float twips) { return int(std::lround(twips / PerPixel)); }

} // namespace twips
