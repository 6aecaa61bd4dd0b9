// Picture input on its own: the file read by picture::load for the source box,
// as the window does, at its top-left or, given X Y after the runs, at that
// place (a large figure reaches the far edge). Prints the median time in ms,
// the median peak memory growth in KiB (a refusal counts too: it must stay
// within bounds as well), whether the file was shown or refused, and where.
#include "PictureInput.h"
#include "Stats.h"

#include <QGuiApplication>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const bench::FileRuns args = bench::fileAndRuns(argc, argv);
    if (args.path.isEmpty())
        return 2;
    const QPoint at = argc >= 5 ? QPoint(std::atoi(argv[3]), std::atoi(argv[4])) : QPoint(0, 0);
    const QRect wanted(at, QSize(181, 149));
    bench::Measure load;
    QString error;
    QRect part;
    for (int i = 0; i < args.runs; ++i) {
        // Kept past the step, so that freeing it is not timed.
        picture::Loaded loaded;
        load([&] {
            loaded = picture::load(args.path, wanted);
            return true;
        });
        error = loaded.error;
        part = loaded.part;
    }
    std::printf("load_ms %.3f\nload_growth_kib %.0f\nshown %s\npart %d,%d %dx%d\n", bench::median(load.times),
                bench::median(load.growths), error.isEmpty() ? "yes" : "no", part.x(), part.y(), part.width(),
                part.height());
    if (!error.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return 0;
}
