#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// A field of /proc/self/status in KiB, e.g. "VmRSS" or "VmHWM".
inline long statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Makes VmHWM start again from the current resident size, so the peak of one
// step can be told apart from whatever the process touched before it.
inline bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// The time in ms and the peak memory growth in KiB of each step that succeeded.
struct Measure
{
    std::vector<double> times, growths;

    template <typename Step>
    bool operator()(Step step)
    {
        const long before = statusKiB("VmRSS");
        resetPeak();
        QElapsedTimer timer;
        timer.start();
        if (!step())
            return false;
        times.push_back(timer.nsecsElapsed() / 1e6);
        growths.push_back(double(statusKiB("VmHWM") - before));
        return true;
    }
};

// The FILE and RUNS a bench that reads one file is given.
struct FileRuns
{
    QString path;
    int runs = 0;
};

// Empty, with the usage printed, when the command line lacks them.
inline FileRuns fileAndRuns(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE RUNS\n", argv[0]);
        return {};
    }
    return {QString::fromLocal8Bit(argv[1]), std::atoi(argv[2])};
}

} // namespace bench
