#pragma once

// ICC profiles made with Little CMS, each stating a transformation whose
// effect on a colour can be worked out by hand.

#include <QByteArray>

namespace testprofiles {

// sRGB's primaries with red and green exchanged: red shows as green.
QByteArray swappedRedGreen();
// Adobe RGB (1998): wider green, a plain gamma of 563/256.
QByteArray adobeRgbLike();
// A grey that is linear light: 128 is half the light, which sRGB writes as 188.
QByteArray linearGrey();
// Table (CLUT) profiles, as printer and camera profiles are: an RGB one that
// exchanges red and green, and a CMYK one whose cyan and magenta inks are exchanged.
QByteArray swappedRedGreenTable();
QByteArray swappedInksCmyk();
// RGB table profiles whose header declares relative colorimetric: one whose
// relative table exchanges red and green while its perceptual one does not,
// and one with a perceptual table alone, which lifts black to a dark grey.
QByteArray declaringRelativeColorimetric();
QByteArray raisedBlackDeclaringRelativeColorimetric();
// sRGB itself, for ImageMagick to convert to.
QByteArray srgb();
// ProPhoto RGB: ROMM primaries, D50 white, gamma 1.8.
QByteArray proPhoto();
// Display P3: DCI-P3 primaries, D65 white, sRGB's curve.
QByteArray displayP3();

} // namespace testprofiles
