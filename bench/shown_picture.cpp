// Moving the shown part over pictures, one line each, side by side: opening
// the file as the window does (until its corner comes back from the worker),
// then through ShownPicture a wheel notch (60 px down) at once, the time until
// the whole picture is kept, a later notch, End and Home, the window thread's
// longest stall meanwhile (the longest gap between ticks of a 1 ms timer, from
// the open until after Home and the end of the ShownPicture), the memory kept
// and the peak growth from before opening until the whole is kept. Times in
// ms; one run a file, the files in the order given.
#include "ShownPicture.h"
#include "Stats.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

const QSize Shown(181, 149);

// The event loop's longest gap between ticks while it is watched.
class StallWatch
{
public:
    StallWatch()
    {
        m_sinceTick.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceTick.nsecsElapsed() / 1e6);
            m_sinceTick.restart();
        });
        m_timer.start(1);
    }
    // Counts the time since the last tick too, as a stall that has not ended yet.
    double longest() const { return std::max(m_longest, m_sinceTick.nsecsElapsed() / 1e6); }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    double m_longest = 0;
};

// Runs the event loop until `done`, or -1 after a minute; gives the time in ms.
template <typename Done>
double until(Done done)
{
    QElapsedTimer timer;
    timer.start();
    const QDeadlineTimer deadline(60'000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done() ? timer.nsecsElapsed() / 1e6 : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
        return 2;
    }
    std::printf("%-28s %11s %8s %9s %8s %8s %8s %8s %9s %9s %11s\n", "file", "size", "open", "notch1", "kept_at",
                "notch2", "end", "home", "stall", "kept_MiB", "growth_MiB");
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        const long before = bench::statusKiB("VmRSS");
        bench::resetPeak();
        auto shown = std::make_unique<ShownPicture>(Shown);
        int arrived = 0;
        QString error;
        QObject::connect(shown.get(), &ShownPicture::shown, [&] { ++arrived; });
        QObject::connect(shown.get(), &ShownPicture::refused, [&](const QString &why) { error = why; });
        StallWatch stalls;
        QElapsedTimer sinceOpen;
        sinceOpen.start();
        shown->open(path);
        const double open = until([&] { return !shown->busy(); });
        if (!error.isEmpty() || arrived == 0) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            continue;
        }
        // Each move's time runs until its part has come back to the window.
        const auto move = [&](QPoint to) {
            const int before = arrived;
            shown->moveTo(to);
            return until([&] { return arrived > before || !error.isEmpty(); });
        };
        const double notch1 = move(QPoint(0, 60));
        const double keptAt = until([&] { return shown->wholeKept(); }) < 0 ? -1 : sinceOpen.nsecsElapsed() / 1e6;
        const double growth = (bench::statusKiB("VmHWM") - before) / 1024.0;
        const double notch2 = move(QPoint(0, 120));
        const QSize picture = shown->pictureSize();
        const double end = move(QPoint(picture.width(), picture.height()));
        const double home = move(QPoint(0, 0));
        const double keptMiB = shown->keptBytes() / (1024.0 * 1024);
        const QString size = QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height());
        shown.reset();
        std::printf("%-28s %11s %8.1f %9.2f %8.0f %8.3f %8.3f %8.3f %9.1f %9.1f %11.1f\n",
                    qPrintable(QFileInfo(path).fileName()), qPrintable(size), open, notch1, keptAt, notch2, end,
                    home, stalls.longest(), keptMiB, growth);
        std::fflush(stdout);
    }
    return 0;
}
