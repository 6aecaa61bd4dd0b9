// Runs commands in turn, each a whole process, for RUNS rounds after one not
// counted (which brings their files and libraries into memory), so that load
// from elsewhere falls on all of them alike. Prints a line for each command,
// in the order given: the median wall time in ms from its fork to its exit,
// and the median of its peak resident memory in KiB.
//   bench-alternate RUNS COMMAND [ARGS...] [-- COMMAND [ARGS...]]...
#include "ChildRun.h"
#include "Stats.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS COMMAND [ARGS...] [-- COMMAND [ARGS...]]...\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    // Each command ends where the next "--" stands, which becomes its null pointer.
    std::vector<char **> commands{argv + 2};
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            argv[i] = nullptr;
            commands.push_back(argv + i + 1);
        }
    }
    std::vector<std::vector<double>> times(commands.size()), peaks(commands.size());
    for (int round = 0; round <= runs; ++round) {
        for (size_t c = 0; c < commands.size(); ++c) {
            const ChildRun run = ChildRun::of(commands[c]);
            if (!run.ok) {
                std::fprintf(stderr, "%s failed\n", commands[c][0]);
                return 1;
            }
            if (round > 0) {
                times[c].push_back(run.ms);
                peaks[c].push_back(double(run.peakKiB));
            }
        }
    }
    for (size_t c = 0; c < commands.size(); ++c)
        std::printf("%.1f %.0f\n", bench::median(times[c]), bench::median(peaks[c]));
    return 0;
}
