// Picture input on its own: the file read by picture::load for the source box,
// as the window does. Prints the median time in ms, the median peak memory
// growth in KiB (a refusal counts too: it must stay within bounds as well) and
// whether the file was shown or refused.
#include "PictureInput.h"
#include "Stats.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE RUNS\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int runs = std::atoi(argv[2]);
    const QSize shown(181, 149);
    std::vector<double> times, growths;
    QString error;
    for (int i = 0; i < runs; ++i) {
        const long before = bench::statusKiB("VmRSS");
        bench::resetPeak();
        QElapsedTimer timer;
        timer.start();
        const picture::Loaded loaded = picture::load(path, shown);
        times.push_back(timer.nsecsElapsed() / 1e6);
        growths.push_back(double(bench::statusKiB("VmHWM") - before));
        error = loaded.error;
    }
    std::printf("load_ms %.3f\nload_growth_kib %.0f\nshown %s\n", bench::median(times), bench::median(growths),
                error.isEmpty() ? "yes" : "no");
    if (!error.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return 0;
}
