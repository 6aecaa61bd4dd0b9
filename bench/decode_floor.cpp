// The floor for picture input: Qt decoding the whole file, with the
// allocation limit raised so a large picture is not refused. Prints the
// median time in ms and the median peak memory growth in KiB.
#include "Stats.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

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
    std::vector<double> times, growths;
    for (int i = 0; i < runs; ++i) {
        const long before = bench::statusKiB("VmRSS");
        bench::resetPeak();
        QElapsedTimer timer;
        timer.start();
        QImageReader reader(path);
        reader.setAllocationLimit(0);
        const QImage image = reader.read();
        const double ms = timer.nsecsElapsed() / 1e6;
        if (image.isNull()) {
            std::fprintf(stderr, "decode failed: %s\n", qPrintable(reader.errorString()));
            return 1;
        }
        times.push_back(ms);
        growths.push_back(double(bench::statusKiB("VmHWM") - before));
    }
    std::printf("decode_ms %.3f\ndecode_growth_kib %.0f\n", bench::median(times), bench::median(growths));
    return 0;
}
