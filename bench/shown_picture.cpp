// Moving the shown part over pictures, one line each, side by side: opening
// the file at its top-left as the window does, then through ShownPicture a
// wheel notch (60 px down) at once, the time until the whole picture is kept,
// a later notch, End and Home, the memory kept and the peak growth from
// before opening until the whole is kept. Times in ms; one run a file, the
// files in the order given.
#include "PictureInputModule.h"
#include "ShownPicture.h"
#include "Stats.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QCoreApplication>
#include <QThread>

namespace {

const QSize Shown(181, 149);

// Runs `step` and gives its time in ms, or -1 where it failed.
template <typename Step>
double timed(Step step)
{
    QElapsedTimer timer;
    timer.start();
    return step() ? timer.nsecsElapsed() / 1e6 : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
        return 2;
    }
    std::printf("%-28s %11s %8s %9s %8s %8s %8s %8s %9s %11s\n", "file", "size", "open", "notch1", "kept_at",
                "notch2", "end", "home", "kept_MiB", "growth_MiB");
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        const long before = bench::statusKiB("VmRSS");
        bench::resetPeak();
        ShownPicture shown(Shown);
        picture::Loaded opened;
        QElapsedTimer sinceOpen;
        sinceOpen.start();
        const double open = timed([&] {
            opened = PictureInputModule::load(path, Shown);
            return opened.error.isEmpty();
        });
        if (open < 0) {
            std::fprintf(stderr, "%s\n", qPrintable(opened.error));
            continue;
        }
        shown.showFile(path, opened);
        const auto move = [&shown](QPoint to) {
            return timed([&] { return shown.moveTo(to).error.isEmpty(); });
        };
        const double notch1 = move(QPoint(0, 60));
        // Polled rather than slept through: the figure is when it is kept.
        const QDeadlineTimer deadline(60'000);
        while (!shown.wholeAtHand() && !deadline.hasExpired())
            QThread::msleep(1);
        const double keptAt = shown.wholeAtHand() ? sinceOpen.nsecsElapsed() / 1e6 : -1;
        const double growth = (bench::statusKiB("VmHWM") - before) / 1024.0;
        const double notch2 = move(QPoint(0, 120));
        const double end = move(QPoint(shown.whole().width(), shown.whole().height()));
        const double home = move(QPoint(0, 0));
        const double keptMiB = shown.keptBytes() / (1024.0 * 1024);
        const QString size = QStringLiteral("%1x%2").arg(shown.whole().width()).arg(shown.whole().height());
        std::printf("%-28s %11s %8.1f %9.2f %8.0f %8.3f %8.3f %8.3f %9.1f %11.1f\n",
                    qPrintable(QFileInfo(path).fileName()), qPrintable(size), open, notch1, keptAt, notch2, end,
                    home, keptMiB, growth);
        std::fflush(stdout);
    }
    return 0;
}
