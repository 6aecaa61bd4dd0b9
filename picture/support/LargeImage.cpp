#include "LargeImage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace picture {

namespace {

// Smaller images take malloc's reused pages.
constexpr qsizetype LeastAdvised = 4 * 1024 * 1024;

} // namespace

QImage largeImage(QSize size, QImage::Format format)
{
    // QImage leaves its pixels untouched, and malloc maps a block this large
    // afresh: the advice comes before any page of it is touched. It covers
    // the whole pages within the block, not the one malloc keeps its header on.
    QImage image(size, format);
    if (image.sizeInBytes() >= LeastAdvised) {
        const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
        const auto start = std::uintptr_t(image.bits());
        const std::uintptr_t first = (start + page - 1) / page * page;
        const std::uintptr_t end = (start + std::uintptr_t(image.sizeInBytes())) / page * page;
        madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
    }
    return image;
}

} // namespace picture
