#pragma once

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

    std::array<int, 3> rgb(int y, int cb, int cr) const;

private:
    int m_matrix;
    bool m_fullRange;
    int m_bits;
    float m_rCr = 1.402f, m_gCb = -0.344136f, m_gCr = -0.714136f, m_bCb = 1.772f;
};

} // namespace picture
