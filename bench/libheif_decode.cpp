// libheif's own decode of a file's primary picture, asked for RGB planes
// (what it gives unasked) or for YCbCr planes at 4:2:0, as phones and
// avifenc code photos (libheif 1.15 has no call that says a picture's own),
// against which the HEIF reader's direct decoders are measured
// (picture/readers/heifgaps/README.md). Prints the median wall time in ms of
// RUNS decodes, and the growth of the peak resident memory over the decodes,
// in KiB: run it under bench-alternate with each mode for peaks of their own.
//   bench-libheif-decode FILE rgb|ycbcr RUNS
#include "Stats.h"

#include <libheif/heif.h>

#include <cstring>

int main(int argc, char *argv[])
{
    if (argc != 4 || (std::strcmp(argv[2], "rgb") != 0 && std::strcmp(argv[2], "ycbcr") != 0)) {
        std::fprintf(stderr, "usage: %s FILE rgb|ycbcr RUNS\n", argv[0]);
        return 2;
    }
    const bool ycbcr = std::strcmp(argv[2], "ycbcr") == 0;
    heif_context *context = heif_context_alloc();
    heif_image_handle *handle = nullptr;
    if (heif_context_read_from_file(context, argv[1], nullptr).code != heif_error_Ok
        || heif_context_get_primary_image_handle(context, &handle).code != heif_error_Ok) {
        std::fprintf(stderr, "%s cannot be read\n", argv[1]);
        return 1;
    }
    const long before = bench::statusKiB("VmHWM");
    std::vector<double> ms;
    for (int run = 0; run < std::atoi(argv[3]); ++run) {
        QElapsedTimer timer;
        timer.start();
        heif_image *image = nullptr;
        const heif_error error = heif_decode_image(handle, &image, ycbcr ? heif_colorspace_YCbCr : heif_colorspace_undefined,
                                                   ycbcr ? heif_chroma_420 : heif_chroma_undefined, nullptr);
        ms.push_back(timer.nsecsElapsed() / 1e6);
        const bool asked = error.code == heif_error_Ok
                           && heif_image_get_colorspace(image) == (ycbcr ? heif_colorspace_YCbCr : heif_colorspace_RGB);
        heif_image_release(image);
        if (!asked) {
            std::fprintf(stderr, "%s was not decoded as asked\n", argv[1]);
            return 1;
        }
    }
    std::printf("%.1f ms  %ld KiB\n", bench::median(ms), bench::statusKiB("VmHWM") - before);
    heif_image_handle_release(handle);
    heif_context_free(context);
    return 0;
}
