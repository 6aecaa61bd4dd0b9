#include "StoredPicture.h"

#include "ColourProfile.h"
#include "LargeImage.h"
#include "MemoryRule.h"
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
    // The box's own size, or the whole picture read to be kept while it is
    // shown or to be zoomed out, which the rule bounds by its own limit.
    const QSize read = pixelSize();
    if (QString refusal = MemoryRule::pixels(read.width(), read.height(), MemoryRule::KeptPixels); !refusal.isEmpty())
        return refusal;
    pixels = largeImage(read, format);
    return pixels.isNull() && !region.isEmpty() ? reasons::noMemory() : QString();
}

Loaded StoredPicture::uprightInSrgb(const QRect &wanted) const &
{
    return StoredPicture(*this).uprightInSrgb(wanted);
}

Loaded StoredPicture::uprightInSrgb(const QRect &wanted) &&
{
    Q_ASSERT(region == storedRegion(size, orientation, wanted));
    Q_ASSERT(pixels.size() == pixelSize());
    Loaded loaded;
    loaded.picture = upright(toSrgb(std::move(pixels), model, iccProfile), orientation);
    loaded.part = uprightPart(size, orientation, wanted);
    loaded.whole = uprightSize(size, orientation);
    return loaded;
}

} // namespace picture
