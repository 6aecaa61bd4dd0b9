#include "StoredPicture.h"

#include "Reasons.h"

namespace picture {

void StoredPicture::locate(QSize storedSize, Orientation storedOrientation, const QRect &wanted)
{
    size = storedSize;
    orientation = storedOrientation;
    region = storedRegion(size, orientation, wanted);
}

QString StoredPicture::allocate(QImage::Format format)
{
    // At most the box's own size: MemoryRule has no say here, only the system.
    pixels = QImage(region.size(), format);
    return pixels.isNull() && !region.isEmpty() ? reasons::noMemory() : QString();
}

} // namespace picture
