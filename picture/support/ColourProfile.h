#pragma once

#include "StoredPicture.h"

#include <QImage>

namespace picture {

// Stored pixels as sRGB, the colours the screen is taken to show, in
// Format_ARGB32 with the stored transparency. A picture without a profile is
// sRGB already (CMYK without a profile uses the plain ink formula); a profile
// that cannot be used, or that does not fit the pixels, is ignored. 8-bit
// pixels handed over with no other holder are converted where they lie,
// rather than into a second picture as large.
QImage toSrgb(QImage pixels, ColourModel model, const QByteArray &iccProfile);

} // namespace picture
