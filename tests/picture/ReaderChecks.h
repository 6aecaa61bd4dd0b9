#pragma once

// What the reader tests share beyond the reference decode: reading a file
// through one reader, and the memory a read takes.

#include "Readers.h"
#include "StoredPicture.h"

#include <QString>

namespace readerchecks {

using Reader = QString (*)(QIODevice &, QSize, picture::StoredPicture &);

// Reads the file; the result's reason is in `error`.
picture::StoredPicture read(Reader reader, const QString &path, QSize shown, QString &error);

long residentKiB(const char *field);
bool resetPeak();

// Peak resident memory growth in KiB while `work` runs.
template<typename Work>
long peakGrowthKiB(Work &&work)
{
    const long before = residentKiB("VmRSS");
    if (!resetPeak())
        return -1;
    work();
    return residentKiB("VmHWM") - before;
}

} // namespace readerchecks
