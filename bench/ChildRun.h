#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

// A command run to its end as a child process: its wall time from the fork to
// the end of the wait for it, and its peak resident memory as the kernel
// accounted it for the whole child.
struct ChildRun
{
    bool ok = false;  // it ran and exited with 0
    double ms = 0;
    long peakKiB = 0;

    // `argv`: the command and its arguments, ending in a null pointer.
    static ChildRun of(char *const argv[])
    {
        timespec start{}, end{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        const pid_t child = fork();
        if (child == 0) {
            execvp(argv[0], argv);
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        ChildRun run;
        run.ok = child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status) &&
                 WEXITSTATUS(status) == 0;
        clock_gettime(CLOCK_MONOTONIC, &end);
        run.ms = (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
        run.peakKiB = usage.ru_maxrss;
        return run;
    }
};
