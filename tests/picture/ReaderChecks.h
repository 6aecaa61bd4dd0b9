#pragma once

// What the reader tests share beyond the reference decode: reading a file
// through one reader, reading it again over a dirtied heap, and the memory a
// read takes.

#include "PictureInput.h"
#include "Readers.h"
#include "Reference.h"
#include "StoredPicture.h"

#include <QString>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace readerchecks {

using Reader = QString (*)(QIODevice &, const QRect &, picture::StoredPicture &);

// What one read through a reader gave: the picture as stored, and why it was
// refused (empty when it was read).
struct Read
{
    picture::StoredPicture stored;
    QString error;
};

// The top-left corner of at most `shown`.
Read read(Reader reader, const QString &path, QSize shown);

// Empty when a later read gave what the first gave; otherwise how it differs.
QString differenceBetween(const Read &first, const Read &again);
QString differenceBetween(const picture::Loaded &first, const picture::Loaded &again);

template<typename Result>
struct Rereads
{
    Result first;
    QString difference;  // empty when every read gave the same
};

// Reads once after each fill of the freed heap, so that pixels a reader
// leaves unwritten come out different from one read to the next.
template<typename ReadOnce>
auto readAfterEachFill(ReadOnce readOnce, std::initializer_list<unsigned char> fills)
{
    Rereads<decltype(readOnce())> reads;
    bool isFirst = true;
    for (const unsigned char fill : fills) {
        reference::dirtyTheHeap(fill);
        auto again = readOnce();
        if (isFirst) {
            reads.first = std::move(again);
            isFirst = false;
        } else if (reads.difference.isEmpty()) {
            const QString difference = differenceBetween(reads.first, again);
            if (!difference.isEmpty())
                reads.difference = QStringLiteral("read over a heap full of 0x%1: %2")
                                       .arg(fill, 2, 16, QLatin1Char('0'))
                                       .arg(difference);
        }
    }
    return reads;
}

long residentKiB(const char *field);
bool resetPeak();

// Bytes this process's threads have read from files so far, or -1: a read
// that was stopped has read less of its file than one that ran to its end.
qint64 bytesRead();

// Peak resident memory growth in KiB while `work` runs.
template<typename Work>
long peakGrowthKiB(Work &&work)
{
    if (!resetPeak())
        return -1;
    const long before = residentKiB("VmRSS");
    work();
    // The kernel updates the peak lazily: under valgrind it has read a few
    // hundred KiB below the size before, which means no growth.
    return std::max(0L, residentKiB("VmHWM") - before);
}

// Empty where loading the top-left `shown` of `path` is refused with a reason
// that names the file and contains `reason`, at a peak growth under 2 MiB;
// otherwise what went wrong.
QString refusedCheaply(const QString &path, QSize shown, const QString &reason);

} // namespace readerchecks
