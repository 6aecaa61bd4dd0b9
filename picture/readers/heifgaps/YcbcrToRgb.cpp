/*
 * Works out the four coefficients that rgb applies to every pixel. krKbOf gives a matrix's red and
 * blue luma weights, either as constants or, for matrices 12 and 13, derived from the
 * chromaticities of the primaries, and the constructor turns them into the factors of Cr and Cb.
 */
#include "YcbcrToRgb.h"

#include <algorithm>

namespace picture {
namespace {

struct Primaries
{
    float greenX, greenY, blueX, blueY, redX, redY, whiteX, whiteY;
};

// The primaries libheif 1.15 knows, for the matrices derived from them
// (12 and 13); all zero for any other.
Primaries primariesOf(int code)
{
    // Codes that are not listed give all zeros; whiteY 0 then makes the denominator below zero.
    switch (code) {
    case 1:
        return {0.300f, 0.600f, 0.150f, 0.060f, 0.640f, 0.330f, 0.3127f, 0.3290f};
    case 4:
        return {0.21f, 0.71f, 0.14f, 0.08f, 0.67f, 0.33f, 0.310f, 0.316f};
    case 5:
        return {0.29f, 0.60f, 0.15f, 0.06f, 0.64f, 0.33f, 0.3127f, 0.3290f};
    case 6:
    case 7:
        return {0.310f, 0.595f, 0.155f, 0.070f, 0.630f, 0.340f, 0.3127f, 0.3290f};
    case 8:
        return {0.243f, 0.692f, 0.145f, 0.049f, 0.681f, 0.319f, 0.310f, 0.316f};
    case 9:
        return {0.170f, 0.797f, 0.131f, 0.046f, 0.708f, 0.292f, 0.3127f, 0.3290f};
    case 10:
        return {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.333333f, 0.33333f};
    case 11:
        return {0.265f, 0.690f, 0.150f, 0.060f, 0.680f, 0.320f, 0.314f, 0.351f};
    case 12:
        return {0.265f, 0.690f, 0.150f, 0.060f, 0.680f, 0.320f, 0.3127f, 0.3290f};
    case 22:
        return {0.295f, 0.605f, 0.155f, 0.077f, 0.630f, 0.340f, 0.3127f, 0.3290f};
    default:
        return {};
    }
}

struct KrKb
{
    float kr = 0, kb = 0;
};

KrKb krKbOf(int matrix, int primaries)
{
    switch (matrix) {
    case 1:
        return {0.2126f, 0.0722f};
    case 4:
        return {0.30f, 0.11f};
    case 5:
    case 6:
        return {0.299f, 0.114f};
    case 7:
        return {0.212f, 0.087f};
    case 9:
    case 10:
        return {0.2627f, 0.0593f};
    case 12:
    case 13: {
        const Primaries p = primariesOf(primaries);
        // Each z is 1 - x - y, the third chromaticity coordinate of that primary or of the white
        // point.
        const float zr = 1 - (p.redX + p.redY), zg = 1 - (p.greenX + p.greenY), zb = 1 - (p.blueX + p.blueY),
                    zw = 1 - (p.whiteX + p.whiteY);
        const float denominator = p.whiteY
            * (p.redX * (p.greenY * zb - p.blueY * zg) + p.greenX * (p.blueY * zr - p.redY * zb)
               + p.blueX * (p.redY * zg - p.greenY * zr));
        // A zero denominator, as with unlisted primaries, returns the zero pair.
        if (denominator == 0.0f)
            return {};
        return {(p.redY
                 * (p.whiteX * (p.greenY * zb - p.blueY * zg) + p.whiteY * (p.blueX * zg - p.greenX * zb)
                    + zw * (p.greenX * p.blueY - p.blueX * p.greenY)))
                    / denominator,
                (p.blueY
                 * (p.whiteX * (p.redY * zg - p.greenY * zr) + p.whiteY * (p.greenX * zr - p.redX * zg)
                    + zw * (p.redX * p.greenY - p.greenX * p.redY)))
                    / denominator};
    }
    default:
        return {};
    }
}

} // namespace

YcbcrToRgb::YcbcrToRgb(int matrix, int primaries, bool fullRange, int bits)
    : m_matrix(matrix), m_fullRange(fullRange), m_bits(bits)
{
    // A zero pair, from any matrix not listed, 0 and 8 among them, keeps the member defaults.
    if (const KrKb k = krKbOf(matrix, primaries); k.kr != 0 || k.kb != 0) {
        m_rCr = 2 * (-k.kr + 1);
        // kb + kr - 1 is negative, so both green factors come out negative: with kr 0.299 and kb
        // 0.114 they give rCr 1.402, gCb about -0.3441, gCr about -0.7141 and bCb 1.772, the
        // defaults.
        m_gCb = 2 * k.kb * (-k.kb + 1) / (k.kb + k.kr - 1);
        m_gCr = 2 * k.kr * (-k.kr + 1) / (k.kb + k.kr - 1);
        m_bCb = 2 * (-k.kb + 1);
    }
}

} // namespace picture
