#pragma once

#include <algorithm>
#include <array>

namespace picture {

// How a HEIF decoder's YCbCr samples become RGB of the same depth, worked
// as libheif 1.15 works them (its Op_YCbCr_to_RGB), so that a picture the
// reader converts itself shows the values libheif's own conversion gives:
// single-precision arithmetic, 1.1689 and 1.1429 as the limited-range
// scales, libheif's coefficients for each matrix, and its defaults (BT.601)
// for those it does not know.
class YcbcrToRgb
{
public:
    // The nclx colour's matrix coefficients and primaries (its code points),
    // its range, and the samples' depth in bits.
    YcbcrToRgb(int matrix, int primaries, bool fullRange, int bits);

    // Inline: it is called for every pixel of a picture.
    std::array<int, 3> rgb(int y, int cb, int cr) const;

private:
    static int clipped(float value, int top)
    {
        const long rounded = long(value + 0.5f);
        return int(std::clamp<long>(rounded, 0, top));
    }

    int m_matrix;
    bool m_fullRange;
    int m_bits;
    float m_rCr = 1.402f, m_gCb = -0.344136f, m_gCr = -0.714136f, m_bCb = 1.772f;
};

inline std::array<int, 3> YcbcrToRgb::rgb(int y, int cb, int cr) const
{
    const int top = (1 << m_bits) - 1;
    const int half = 1 << (m_bits - 1);
    const int limitedOffset = 16 << (m_bits - 8);
    if (m_matrix == 0) {
        // Stored as G, B, R; libheif squeezes rather than stretches limited range.
        if (m_fullRange)
            return {cr, y, cb};
        const auto squeezed = [&](int v) { return ((v * 219 + 128) >> 8) + limitedOffset; };
        return {squeezed(cr), squeezed(y), squeezed(cb)};
    }
    if (m_matrix == 8) {
        // YCgCo, clipped to 8 bits whatever the depth, as libheif 1.15 does.
        const int g = cb - half, o = cr - half;
        return {std::clamp(y - g + o, 0, 255), std::clamp(y + g, 0, 255), std::clamp(y - g - o, 0, 255)};
    }
    float luma = float(y), blue = float(cb - half), red = float(cr - half);
    if (!m_fullRange) {
        luma = (luma - float(limitedOffset)) * 1.1689f;
        blue = blue * 1.1429f;
        red = red * 1.1429f;
    }
    return {clipped(luma + m_rCr * red, top), clipped(luma + m_gCb * blue + m_gCr * red, top),
            clipped(luma + m_bCb * blue, top)};
}

} // namespace picture
