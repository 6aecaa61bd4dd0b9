// Picture input on its own: the file read by picture::load for the source box,
// as the window does. Prints the median time in ms, the median peak memory
// growth in KiB (a refusal counts too: it must stay within bounds as well) and
// whether the file was shown or refused.
#include "PictureInput.h"
#include "Stats.h"

#include <QGuiApplication>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const bench::FileRuns args = bench::fileAndRuns(argc, argv);
    if (args.path.isEmpty())
        return 2;
    const QSize shown(181, 149);
    bench::Measure load;
    QString error;
    for (int i = 0; i < args.runs; ++i) {
        // Kept past the step, so that freeing it is not timed.
        picture::Loaded loaded;
        load([&] {
            loaded = picture::load(args.path, shown);
            return true;
        });
        error = loaded.error;
    }
    std::printf("load_ms %.3f\nload_growth_kib %.0f\nshown %s\n", bench::median(load.times), bench::median(load.growths),
                error.isEmpty() ? "yes" : "no");
    if (!error.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return 0;
}
