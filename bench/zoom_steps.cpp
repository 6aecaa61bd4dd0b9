// Zoom steps over a picture whose whole is at hand: ShownPicture opens FILE,
// and once the whole is kept (or the reader's whole decode is held) and
// nothing is under way, it steps about the box's centre from the picture's
// own size out to fit, in to 16:1 and out to fit again; RUNS such passes,
// going back to own size between them untimed. A step's time runs from the
// call to the shown() that answers it. Prints "key value" lines: the time from
// the open to the corner shown and to the whole at hand, what is kept, and
// for each step in order its median over the passes, then the median and the
// largest of those, times in ms.
//   bench-zoom-steps FILE RUNS
#include "ShownPicture.h"
#include "Stats.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

const QSize Box(181, 149);
const QPoint Centre(Box.width() / 2, Box.height() / 2);
constexpr int Patience = 60'000;  // ms; past it a wait has failed

// Runs the event loop until `done`, asked every millisecond; false after Patience.
template <typename Done>
bool waitUntil(Done done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(Patience, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

// The time in ms from `step` until `picture` shows what it asked for, which may
// come within the call; -1 on a refusal or after Patience.
template <typename Step>
double timeToShown(ShownPicture &picture, Step step)
{
    QEventLoop loop;
    bool shown = false;
    QObject::connect(&picture, &ShownPicture::shown, &loop, [&] {
        shown = true;
        loop.quit();
    });
    QObject::connect(&picture, &ShownPicture::refused, &loop, &QEventLoop::quit);
    QTimer::singleShot(Patience, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    step();
    if (!shown)
        loop.exec();
    return shown ? timer.nsecsElapsed() / 1e6 : -1;
}

// One pass: each step's label ("1:2→1:4") and time, or nothing where one failed.
std::vector<std::pair<QString, double>> pass(ShownPicture &picture)
{
    const Zoom fit = Zoom::fit(picture.pictureSize(), Box);
    std::vector<std::pair<QString, double>> steps;
    const auto step = [&](void (ShownPicture::*zoom)(QPoint)) {
        const QString from = picture.scale();
        const double ms = timeToShown(picture, [&] { (picture.*zoom)(Centre); });
        steps.emplace_back(from + QStringLiteral("→") + picture.scale(), ms);
        return ms >= 0;
    };
    bool ok = true;
    while (ok && picture.zoom() != fit)
        ok = step(&ShownPicture::zoomOut);
    while (ok && picture.zoom().magnification() < Zoom::MostMagnified)
        ok = step(&ShownPicture::zoomIn);
    while (ok && picture.zoom() != fit)
        ok = step(&ShownPicture::zoomOut);
    return ok ? steps : decltype(steps){};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bench::FileRuns args = bench::fileAndRuns(argc, argv);
    if (args.runs < 1)
        return 2;
    ShownPicture picture(Box);
    QString error;
    QObject::connect(&picture, &ShownPicture::refused, [&](const QString &why) { error = why; });

    QElapsedTimer sinceOpen;
    sinceOpen.start();
    const double openMs = timeToShown(picture, [&] { picture.open(args.path); });
    if (openMs < 0 || !waitUntil([&] { return picture.wholeKept() && !picture.busy(); })) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args.path), qPrintable(error));
        return 1;
    }
    const double wholeMs = sinceOpen.nsecsElapsed() / 1e6;

    std::vector<QString> labels;
    std::vector<std::vector<double>> times;  // each step's, over the passes
    for (int run = 0; run < args.runs; ++run) {
        if (run > 0 && timeToShown(picture, [&] { picture.zoomToOwnSize(); }) < 0)
            return 1;
        const auto steps = pass(picture);
        if (steps.empty() || (run > 0 && steps.size() != labels.size())) {
            std::fprintf(stderr, "%s: a step failed: %s\n", qPrintable(args.path), qPrintable(error));
            return 1;
        }
        labels.resize(steps.size());
        times.resize(steps.size());
        for (size_t i = 0; i < steps.size(); ++i) {
            labels[i] = steps[i].first;
            times[i].push_back(steps[i].second);
        }
    }

    std::printf("open_ms %.1f\nwhole_ms %.0f\nkept_bytes %lld\n", openMs, wholeMs,
                static_cast<long long>(picture.keptBytes()));
    std::vector<double> medians;
    for (size_t i = 0; i < labels.size(); ++i) {
        medians.push_back(bench::median(times[i]));
        std::printf("step %s %.3f\n", qPrintable(labels[i]), medians.back());
    }
    std::printf("steps_median_ms %.3f\nsteps_max_ms %.3f\n", bench::median(medians),
                *std::max_element(medians.begin(), medians.end()));
    return 0;
}
