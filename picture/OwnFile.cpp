/*
 * Duplicates the open descriptor so that a second QFile reads the same file.
 */
#include "OwnFile.h"

#include <unistd.h>

namespace picture {

std::unique_ptr<QFile> ownCopy(QIODevice &file)
{
    auto *opened = qobject_cast<QFile *>(&file);
    if (!opened || opened->handle() < 0)
        return {};
    const int handle = ::dup(opened->handle());
    if (handle < 0)
        return {};
    auto copy = std::make_unique<QFile>();
    if (!copy->open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        return {};
    }
    // A duplicated descriptor shares the original's file offset, so this seek moves both.
    if (!copy->seek(opened->pos()))
        return {};
    return copy;
}

} // namespace picture
