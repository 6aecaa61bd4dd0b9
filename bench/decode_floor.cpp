// The floor for picture input: Qt decoding the whole file, with the
// allocation limit raised so a large picture is not refused. Prints the
// median time in ms and the median peak memory growth in KiB.
#include "Stats.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const bench::FileRuns args = bench::fileAndRuns(argc, argv);
    if (args.path.isEmpty())
        return 2;
    bench::Measure decode;
    for (int i = 0; i < args.runs; ++i) {
        // Kept past the step, so that freeing it is not timed.
        QImage image;
        QString error;
        const bool read = decode([&] {
            QImageReader reader(args.path);
            reader.setAllocationLimit(0);
            image = reader.read();
            error = reader.errorString();
            return !image.isNull();
        });
        if (!read) {
            std::fprintf(stderr, "decode failed: %s\n", qPrintable(error));
            return 1;
        }
    }
    std::printf("decode_ms %.3f\ndecode_growth_kib %.0f\n", bench::median(decode.times), bench::median(decode.growths));
    return 0;
}
