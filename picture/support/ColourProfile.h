#pragma once

#include "StoredPicture.h"

#include <QImage>

namespace picture {

// The stored pixels as sRGB, the colours the screen is taken to show, in
// Format_ARGB32 with the stored transparency. A picture without a profile is
// sRGB already (CMYK without a profile uses the plain ink formula); a profile
// that cannot be used, or that does not fit the pixels, is ignored.
QImage toSrgb(const StoredPicture &stored);

} // namespace picture
