#pragma once

#include <QByteArray>

// ICC profiles for pictures that describe their colours by numbers instead of
// embedding a profile (PNG's gAMA and cHRM, HEIF's nclx), so that they take
// the same path to sRGB as pictures that embed one.
namespace picture {

// CIE 1931 xy of the white point and the three primaries.
struct Chromaticities
{
    double whiteX, whiteY;
    double redX, redY;
    double greenX, greenY;
    double blueX, blueY;
};

// Stored value v in 0..1 becomes light v^gamma; SrgbCurve stands for the
// sRGB piecewise curve.
constexpr double SrgbCurve = 0.0;

Chromaticities srgbChromaticities();

// An empty array when the numbers describe no usable profile.
QByteArray rgbProfile(const Chromaticities &colours, double gamma);
QByteArray greyProfile(double whiteX, double whiteY, double gamma);

} // namespace picture
