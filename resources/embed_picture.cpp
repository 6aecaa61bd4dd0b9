// Writes a picture's pixels, as Qt decodes it, into a C++ header. The program
// builds its built-in picture from that header, so that it decodes no JPEG at
// start: Qt's JPEG plug-in and libjpeg would otherwise be looked up and loaded
// before the window could show, for one small picture.
//
//     embed_picture IN.jpg OUT.h
#include <QImage>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PICTURE HEADER\n", argv[0]);
        return 2;
    }
    const QImage picture = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    if (picture.isNull()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    std::FILE *out = std::fopen(argv[2], "w");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    std::fprintf(out, "// Made by embed_picture from %s; do not edit.\n#pragma once\n\n", argv[1]);
    std::fprintf(out, "constexpr int BuiltInWidth = %d;\nconstexpr int BuiltInHeight = %d;\n", picture.width(),
                 picture.height());
    std::fprintf(out, "alignas(4) constexpr unsigned int BuiltInPixels[] = {");
    for (int y = 0; y < picture.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            std::fprintf(out, "%s0x%08xu,", x % 8 ? " " : "\n    ", unsigned(line[x]));
    }
    std::fprintf(out, "\n};\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
