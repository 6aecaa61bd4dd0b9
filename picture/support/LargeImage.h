#pragma once

#include <QImage>
#include <QSize>

namespace picture {

// A QImage of `size` for a whole picture or a band of one: where it is large,
// advised to use the system's huge pages, as first touching 96 MB of small
// pages costs more than decoding into them on some systems (250 to 365 ms,
// against 15 to 230 ms with the advice, on the virtual machine this was
// measured on). Null where there is no memory for it.
QImage largeImage(QSize size, QImage::Format format);

} // namespace picture
