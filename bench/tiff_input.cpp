// The TIFF reader beside its floor, in one process and in alternating rounds:
//   make FILE         writes a 10 000 x 10 000 8-bit RGB TIFF in LZW strips,
//                     with noise that keeps the decoder busy as a photograph does
//   FILE RUNS         loads the file for the 181 x 149 box as a choice in image
//                     input does (picture::load), and reads the whole picture
//                     through libtiff's
//                     TIFFReadRGBAImage; prints the median time in ms and the
//                     median peak memory growth in KiB of each
#include "PictureInput.h"
#include "Stats.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr quint32 Side = 10000;

int make(const char *path)
{
    TIFF *tif = TIFFOpen(path, "w");
    if (!tif)
        return 1;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, Side);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, Side);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    std::vector<quint8> row(Side * 3);
    std::minstd_rand noise(1);
    for (quint32 y = 0; y < Side; ++y) {
        for (quint32 x = 0; x < Side; ++x) {
            const int n = int(noise() % 48) - 24;
            row[x * 3] = quint8(std::clamp(int(x * 255 / Side) + n, 0, 255));
            row[x * 3 + 1] = quint8(std::clamp(int(y * 255 / Side) + n, 0, 255));
            row[x * 3 + 2] = quint8(std::clamp(160 + n, 0, 255));
        }
        if (TIFFWriteScanline(tif, row.data(), y, 0) < 0)
            return 1;
    }
    TIFFClose(tif);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && QByteArray(argv[1]) == "make")
        return make(argv[2]);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s make FILE | FILE RUNS\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int runs = std::atoi(argv[2]);
    bench::Measure shown, whole;
    for (int i = 0; i < runs; ++i) {
        const bool ok = shown([&] {
            const picture::Loaded loaded = picture::load(path, QSize(181, 149));
            return loaded.error.isEmpty() && loaded.picture.size() == QSize(181, 149);
        }) && whole([&] {
            TIFF *tif = TIFFOpen(argv[1], "r");
            if (!tif)
                return false;
            std::vector<quint32> raster(size_t(Side) * Side);
            const bool read = TIFFReadRGBAImage(tif, Side, Side, raster.data(), 1);
            TIFFClose(tif);
            return read;
        });
        if (!ok) {
            std::fprintf(stderr, "reading %s failed\n", argv[1]);
            return 1;
        }
    }
    std::printf("shown_ms %.3f\nshown_growth_kib %.0f\nwhole_ms %.3f\nwhole_growth_kib %.0f\n",
                bench::median(shown.times), bench::median(shown.growths), bench::median(whole.times),
                bench::median(whole.growths));
    return 0;
}
