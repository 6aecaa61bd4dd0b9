// Converting a 12-megapixel picture to sRGB by the profiles phones and
// cameras embed, each way that was tried: Little CMS pixel by pixel through
// the profile (unoptimised, the reference), Little CMS's own optimised
// transforms, and the channel tables the program uses, on one processor and
// on two. Prints the median time of each and how far its levels lie from the
// reference's; none of it is a test.
//   bench-colour-conversion [RUNS]
// Also writes the Display P3 profile phones embed, for bench/photos.sh:
//   bench-colour-conversion --display-p3 FILE
#include "ChannelTables.h"
#include "ColourProfile.h"
#include "LargeImage.h"
#include "LcmsHandle.h"
#include "RgbProfile.h"
#include "Stats.h"

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <functional>

using namespace picture;

namespace {

// One size for every test picture: 4000 × 3000 is twelve million pixels, and the closing summary
// line prints it too.
const QSize Size(4000, 3000);

// Colours drawn evenly from the whole cube, saturated and dark ones among
// them, where coarse conversions stray furthest.
QImage randomPixels(bool deep)
{
    // With deep set, each pixel is four 16-bit samples (8 bytes), otherwise four bytes, so a row
    // is 32000 or 16000 bytes.
    QImage image(Size, deep ? QImage::Format_RGBA64 : QImage::Format_ARGB32);
    // A fixed seed, restarted on each call, so every run of the bench and both formats draw the
    // same byte stream.
    quint64 state = 0x9E3779B97F4A7C15ull;
    for (int y = 0; y < Size.height(); ++y) {
        auto *line = image.scanLine(y);
        // Every byte of the row is random, including alpha, which the loop below then overwrites.
        for (qsizetype i = 0; i < image.bytesPerLine(); ++i) {
            // One 64-bit linear congruential step per byte, keeping only its top eight bits, since
            // the low bits of such a generator repeat with short periods.
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            line[i] = uchar(state >> 56);
        }
        // Alpha is forced opaque: the fourth 16-bit word of each RGBA64 pixel, or the last byte of
        // each ARGB32 pixel, where that format keeps alpha on little-endian machines.
        for (int x = 0; x < Size.width(); ++x)
            if (deep)
                reinterpret_cast<quint16 *>(line)[4 * x + 3] = 0xFFFF;
            else
                line[4 * x + 3] = 0xFF;
    }
    return image;
}

QByteArray displayP3()
{
    return rgbProfile({0.3127, 0.3290, 0.680, 0.320, 0.265, 0.690, 0.150, 0.060}, SrgbCurve);
}

QByteArray adobeRgb()
{
    // The system's profile where it is installed; otherwise one is built with rgbProfile, so the
    // bench still runs without it.
    QFile file(QStringLiteral("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc"));
    if (file.open(QIODevice::ReadOnly))
        return file.readAll();
    return rgbProfile({0.3127, 0.3290, 0.64, 0.33, 0.21, 0.71, 0.15, 0.06}, 563.0 / 256);
}

// Little CMS to sRGB with `flags`, a whole picture on one processor.
QImage byLcms(const StoredPicture &stored, cmsUInt32Number flags)
{
    // An 8-bit picture is read as BGRA_8, ARGB32's byte order in memory. The output is 8-bit BGRA
    // in every case, so errorOf compares like with like.
    const bool deep = stored.pixels.format() == QImage::Format_RGBA64;
    const LcmsProfile source(cmsOpenProfileFromMem(stored.iccProfile.constData(), cmsUInt32Number(stored.iccProfile.size())));
    const LcmsProfile srgb(cmsCreate_sRGBProfile());
    // The intent comes from the source profile's header; only flags differ between the reference
    // and the optimised runs.
    const LcmsTransform transform(cmsCreateTransform(source.get(), deep ? TYPE_RGBA_16 : TYPE_BGRA_8, srgb.get(),
                                                     TYPE_BGRA_8, cmsGetHeaderRenderingIntent(source.get()), flags));
    QImage out(stored.pixels.size(), QImage::Format_ARGB32);
    // One scan line per call, so neither image's row padding is ever passed to the transform.
    for (int y = 0; y < out.height(); ++y)
        cmsDoTransform(transform.get(), stored.pixels.constScanLine(y), out.scanLine(y), cmsUInt32Number(out.width()));
    return out;
}

// The tables alone, on one processor.
QImage byTablesOnOne(const StoredPicture &stored)
{
    const bool deep = stored.pixels.format() == QImage::Format_RGBA64;
    const LcmsProfile source(cmsOpenProfileFromMem(stored.iccProfile.constData(), cmsUInt32Number(stored.iccProfile.size())));
    const auto tables = ChannelTables::make(nullptr, source.get(), cmsGetHeaderRenderingIntent(source.get()), false, deep);
    QImage out = largeImage(stored.pixels.size(), QImage::Format_ARGB32);
    // If make returns nothing, out is returned unconverted, and the error columns show it.
    if (tables)
        tables->convert(stored.pixels, out.bits(), out.bytesPerLine(), 0, out.height());
    return out;
}

// The worst level difference from the reference in any channel of any pixel, and how many pixels
// differ by more than one level.
struct Error
{
    int largest = 0;
    qint64 beyondOne = 0;
};

Error errorOf(const QImage &got, const QImage &reference)
{
    Error error;
    for (int y = 0; y < got.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(got.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(reference.constScanLine(y));
        for (int x = 0; x < got.width(); ++x) {
            // A pixel's error is its worst channel among red, green and blue; alpha is not
            // compared.
            const int d = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                    std::abs(qBlue(a[x]) - qBlue(b[x]))});
            error.largest = std::max(error.largest, d);
            // Counts pixels, not channels: a pixel off by 2 in red and 3 in blue adds one.
            error.beyondOne += d > 1;
        }
    }
    return error;
}

} // namespace

int main(int argc, char **argv)
{
    // Writes the profile and runs no benchmark; the exit status is 1 if the file cannot be opened
    // or nothing was written.
    if (argc == 3 && QByteArray(argv[1]) == "--display-p3") {
        QFile file(QString::fromLocal8Bit(argv[2]));
        return file.open(QIODevice::WriteOnly) && file.write(displayP3()) > 0 ? 0 : 1;
    }
    // RUNS defaults to 3 and is at least 1, so each median has a time: "0" or a non-number gives
    // 1.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const QList<std::pair<const char *, QByteArray>> profiles = {
        {"Adobe RGB (1998)", adobeRgb()},
        {"Display P3", displayP3()},
        {"ProPhoto RGB", rgbProfile({0.3457, 0.3585, 0.7347, 0.2653, 0.1596, 0.8404, 0.0366, 0.0001}, 1.8)},
    };
    // The last entry is the conversion the program itself calls, timed exactly as it is called
    // there.
    const QList<std::pair<const char *, std::function<QImage(const StoredPicture &)>>> choices = {
        {"Little CMS optimised", [](const StoredPicture &s) { return byLcms(s, 0); }},
        {"Little CMS optimised, high-resolution tables", [](const StoredPicture &s) { return byLcms(s, cmsFLAGS_HIGHRESPRECALC); }},
        {"channel tables, one processor", byTablesOnOne},
        {"channel tables, two processors (the program)", [](const StoredPicture &s) { return toSrgb(s.pixels, s.model, s.iccProfile); }},
    };
    std::printf("| profile | samples | conversion | time | largest level error | pixels off by more than one |\n");
    std::printf("|---|---|---|---|---|---|\n");
    // 8-bit pictures first, then 16-bit, each put through all three profiles in turn.
    for (const bool deep : {false, true}) {
        StoredPicture stored;
        stored.size = Size;
        stored.region = QRect(QPoint(0, 0), Size);
        stored.pixels = randomPixels(deep);
        for (const auto &[name, icc] : profiles) {
            stored.iccProfile = icc;
            QElapsedTimer timer;
            timer.start();
            // The reference is timed once rather than by median, and its row shows zero error
            // because it is compared with itself.
            const QImage reference = byLcms(stored, cmsFLAGS_NOOPTIMIZE);
            const double referenceMs = timer.nsecsElapsed() / 1e6;
            std::printf("| %s | %d-bit | Little CMS unoptimised (reference) | %.0f ms | 0 | 0 |\n", name, deep ? 16 : 8,
                        referenceMs);
            for (const auto &[choice, convert] : choices) {
                std::vector<double> times;
                QImage out;
                // The time is the median of all runs, but only the last run's output is kept for
                // the error columns.
                for (int run = 0; run < runs; ++run) {
                    timer.start();
                    out = convert(stored);
                    times.push_back(timer.nsecsElapsed() / 1e6);
                }
                const Error error = errorOf(out, reference);
                std::printf("| %s | %d-bit | %s | %.1f ms | %d | %lld |\n", name, deep ? 16 : 8, choice,
                            bench::median(times), error.largest, error.beyondOne);
                // Flushed after each row, so results appear while the slower conversions that
                // follow are still running.
                std::fflush(stdout);
            }
        }
    }
    // main ends without a return statement, which for main means it returns 0.
    std::printf("\n%d × %d pixels drawn evenly from the colour cube; medians of %d runs.\n", Size.width(), Size.height(),
                runs);
}
