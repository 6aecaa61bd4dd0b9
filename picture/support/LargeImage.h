#pragma once

#include <QImage>
#include <QSize>

namespace picture {

// A QImage of `size` for a whole picture or a band of one: where it is large,
// mapped on its own and advised to use the system's huge pages, as touching
// 96 MB of fresh small pages for the first time costs more than decoding
// into them on some systems (250 to 365 ms, against 47 to 225 ms with the
// advice, on a virtual machine this was measured on). Null where there is
// no memory for it.
QImage largeImage(QSize size, QImage::Format format);

} // namespace picture
