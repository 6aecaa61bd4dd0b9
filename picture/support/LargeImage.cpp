#include "LargeImage.h"

#include <sys/mman.h>

namespace picture {

namespace {

// Smaller images are malloc's to reuse.
constexpr size_t LeastMapped = 4 * 1024 * 1024;

struct Mapping
{
    void *data;
    size_t bytes;
};

void unmap(void *info)
{
    auto *mapping = static_cast<Mapping *>(info);
    munmap(mapping->data, mapping->bytes);
    delete mapping;
}

} // namespace

QImage largeImage(QSize size, QImage::Format format)
{
    // QImage's own line length: whole 32-bit words.
    const qsizetype bytesPerLine = (qsizetype(size.width()) * QImage::toPixelFormat(format).bitsPerPixel() + 31) / 32 * 4;
    const size_t bytes = size_t(bytesPerLine) * size_t(size.height());
    if (bytes < LeastMapped)
        return QImage(size, format);
    void *data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED)
        return {};
    madvise(data, bytes, MADV_HUGEPAGE);
    return QImage(static_cast<uchar *>(data), size.width(), size.height(), bytesPerLine, format, unmap,
                  new Mapping{data, bytes});
}

} // namespace picture
