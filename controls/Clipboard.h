#pragma once

#include "TransferredPicture.h"

class QImage;

// The desktop's clipboard, for pictures. Qt sets up its side of the clipboard
// on first use, so a session that never copies or pastes does not pay for it.
namespace Clipboard {

// What the clipboard holds, as a picture to open.
TransferredPicture picture();

// Offers exactly these pixels to other programs, as PNG among others.
void setPicture(const QImage &image);

} // namespace Clipboard
