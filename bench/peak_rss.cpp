// Runs a command several times and prints the median of its peak resident
// memory in KiB, as the kernel accounted it for the whole child process.
#include "ChildRun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS command [args...]\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::vector<long> peaks;
    for (int i = 0; i < runs; ++i) {
        const ChildRun run = ChildRun::of(argv + 2);
        if (!run.ok) {
            std::fprintf(stderr, "%s failed\n", argv[2]);
            return 1;
        }
        peaks.push_back(run.peakKiB);
    }
    std::sort(peaks.begin(), peaks.end());
    std::printf("%ld\n", peaks[peaks.size() / 2]);
    return 0;
}
