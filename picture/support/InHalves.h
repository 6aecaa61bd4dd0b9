#pragma once

#include <thread>

namespace picture {

// Does `work(first, end)` over rows [0, rows) on both processors: the upper
// half on a thread of its own, the lower half on the caller's, and returns
// when both are done. For whole-picture passes (a conversion, a zoom step's
// average) that one processor would take tens of milliseconds over; the two
// halves must touch nothing in common but what they only read.
template <typename Work>
void inHalves(int rows, const Work &work)
{
    if (rows < 2) {
        work(0, rows);
        return;
    }
    const int middle = rows / 2;
    const std::jthread upper([&] { work(0, middle); });
    work(middle, rows);
}

} // namespace picture
