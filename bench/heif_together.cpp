// Two reads of a HEIF or AVIF file at once, in two threads, as the window's
// thread and the worker may read, beside one read alone. A decode keeps to
// the processor its thread is on (readers/heifgaps/OneProcessor), so with
// two processors free the two should take about the wall time of one.
// Prints, for the reads and for a floor of plain arithmetic of about the same
// length measured the same way in the same run (what two threads of this
// process get from the machine at that moment): the median wall time in ms
// of one alone and of two at once, their ratio, and the processors the two
// at once kept busy, the process's processor time over that wall time (near
// 2 where they ran side by side, at most 1 where they took turns on one).
// Usage: bench-heif-together FILE RUNS
#include "PictureInput.h"
#include "Stats.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <thread>

#include <time.h>

namespace {

double processorMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Together
{
    std::vector<double> alone, together, busy;

    // Runs `step` alone, then in this thread and another at once; false
    // where a step failed.
    template<typename Step>
    bool operator()(Step step)
    {
        QElapsedTimer timer;
        timer.start();
        bool ok = step();
        alone.push_back(timer.nsecsElapsed() / 1e6);

        bool otherOk = false;
        const double processorBefore = processorMs();
        timer.restart();
        std::thread other([&] { otherOk = step(); });
        ok = step() && ok;
        other.join();
        together.push_back(timer.nsecsElapsed() / 1e6);
        busy.push_back((processorMs() - processorBefore) / together.back());
        return ok && otherOk;
    }

    void print(const char *name) const
    {
        const double one = bench::median(alone), two = bench::median(together);
        std::printf("%s_alone_ms %.1f\n%s_together_ms %.1f\n%s_ratio %.2f\n%s_processors_busy %.2f\n", name, one,
                    name, two, name, two / one, name, bench::median(busy));
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const bench::FileRuns args = bench::fileAndRuns(argc, argv);
    if (args.path.isEmpty())
        return 2;
    QString error;
    const auto read = [&] {
        const QString refused = picture::load(args.path, QRect(0, 0, 181, 149)).error;
        if (!refused.isEmpty())
            error = refused;
        return refused.isEmpty();
    };
    // Once untimed, so that loading libheif and its decoders is not counted;
    // its time sets the floor's length.
    QElapsedTimer first;
    first.start();
    if (!read()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const qint64 rounds = std::max<qint64>(1, first.nsecsElapsed()) * 2;
    const auto arithmetic = [rounds] {
        volatile quint64 sum = 0;
        for (qint64 i = 0; i < rounds; ++i)
            sum = sum + quint64(i);
        return true;
    };

    Together reads, floor;
    for (int i = 0; i < args.runs; ++i) {
        if (!reads(read)) {
            std::fprintf(stderr, "a read was refused: %s\n", qPrintable(error));
            return 1;
        }
        floor(arithmetic);
    }
    reads.print("read");
    floor.print("floor");
    return 0;
}
