#pragma once

namespace colour {

class Picture;
struct ChannelPlanes;

// Splits every pixel of the source's drawing area into the planes, column by
// column and top to bottom, and paints the red, green, blue and inverted
// pictures as it goes.
void separate(const Picture &source, ChannelPlanes &planes,
              Picture &red, Picture &green, Picture &blue, Picture &inverted);

} // namespace colour
