// GIF through giflib: the first image of the file on its logical screen, decoded
// line by line and only as far as the shown part needs.
#include "Readers.h"
#include "Reasons.h"

#include <QCoreApplication>
#include <QIODevice>

#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace picture {

namespace {

struct Source
{
    QIODevice *file = nullptr;
    int lastByte = -1;  // of the last read, which tells what giflib refused
};

int readFromDevice(GifFileType *gif, GifByteType *bytes, int length)
{
    auto *source = static_cast<Source *>(gif->UserData);
    const int got = int(qMax<qint64>(0, source->file->read(reinterpret_cast<char *>(bytes), length)));
    if (got > 0)
        source->lastByte = bytes[got - 1];
    return got;
}

struct GifCloser
{
    void operator()(GifFileType *gif) const { DGifCloseFile(gif, nullptr); }
};
using Gif = std::unique_ptr<GifFileType, GifCloser>;

// giflib names a cut-off file's fault by the part it was reading ("cannot
// read the screen descriptor"), so the file's end is what tells it apart.
QString failure(int error, const QIODevice &file)
{
    if (error == D_GIF_ERR_READ_FAILED || file.atEnd())
        return reasons::incomplete();
    const char *text = GifErrorString(error);
    return reasons::damaged(QStringLiteral("GIF"), text ? QString::fromLatin1(text) : QString());
}

// The colour table as pixels. An index past the table shows black, the same on
// every load; the transparent index keeps its colour with no opacity.
std::vector<QRgb> paletteOf(const ColorMapObject &map, int transparent)
{
    std::vector<QRgb> palette(256, qRgb(0, 0, 0));
    for (int i = 0; i < map.ColorCount && i < 256; ++i)
        palette[size_t(i)] = qRgb(map.Colors[i].Red, map.Colors[i].Green, map.Colors[i].Blue);
    if (transparent >= 0)
        palette[size_t(transparent)] &= 0x00FFFFFFu;
    return palette;
}

// The order an interlaced image stores its rows in: every 8th from 0, every
// 8th from 4, every 4th from 2, every 2nd from 1.
int interlacedRow(int stored, int height)
{
    static const int Start[] = {0, 4, 2, 1}, Step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        const int rows = height > Start[pass] ? (height - Start[pass] + Step[pass] - 1) / Step[pass] : 0;
        if (stored < rows)
            return Start[pass] + stored * Step[pass];
        stored -= rows;
    }
    return -1;
}

} // namespace

QString readGif(QIODevice &file, const QRect &wanted, StoredPicture &out)
{
    int error = 0;
    Source source{&file};
    const Gif gif(DGifOpen(&source, readFromDevice, &error));
    if (!gif)
        return failure(error, file);

    // Extensions before the first image: only the graphic control block, for
    // the transparent colour, matters.
    int transparent = -1;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
            return failure(gif->Error, file);
        if (record == IMAGE_DESC_RECORD_TYPE)
            break;
        if (record == TERMINATE_RECORD_TYPE)
            return reasons::damaged(QStringLiteral("GIF"), QCoreApplication::translate("picture", "it holds no image"));
        int code = 0;
        GifByteType *block = nullptr;
        if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
            return failure(gif->Error, file);
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && (block[1] & 1))
            transparent = block[4];
        while (block)
            if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                return failure(gif->Error, file);
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
        // The descriptor's last byte is the LZW code size, which giflib
        // refuses beyond the format's 8 bits; some writers go further.
        if (gif->Error == D_GIF_ERR_READ_FAILED && !file.atEnd() && source.lastByte > 8)
            return QCoreApplication::translate("picture",
                "it is a GIF whose LZW codes start at %1 bits, more than the 8 the format allows, "
                "which this program cannot read.")
                .arg(source.lastByte);
        return failure(gif->Error, file);
    }

    const GifImageDesc &image = gif->Image;
    const QRect placed(image.Left, image.Top, image.Width, image.Height);
    // An image reaching past its screen widens the screen, as browsers show it.
    QSize screen(gif->SWidth, gif->SHeight);
    if (!placed.isEmpty())
        screen = screen.expandedTo(QSize(placed.right() + 1, placed.bottom() + 1));
    if (screen.isEmpty())
        return reasons::damaged(
            QStringLiteral("GIF"), QCoreApplication::translate("picture", "its screen has no pixels"));
    if (QString refusal = MemoryRule::pixels(screen.width(), screen.height()); !refusal.isEmpty())
        return refusal;
    const ColorMapObject *map = image.ColorMap ? image.ColorMap : gif->SColorMap;
    // Nothing in the file then says what colour an index is; viewers guess
    // differently (grey ramps, black), so the kind is named rather than a
    // guess shown.
    if (!map)
        return QCoreApplication::translate("picture",
            "it is a GIF without a colour table, which gives its pixels no colours this program "
            "could show.");

    out.locate(screen, Orientation::TopLeft, wanted);
    // Around the first image the screen shows its background colour, or
    // nothing where that image has a transparent colour, as Qt showed it.
    const ColorMapObject *global = gif->SColorMap;
    const QRgb background = transparent < 0 && global && gif->SBackGroundColor < global->ColorCount
                                ? paletteOf(*global, -1)[size_t(gif->SBackGroundColor)]
                                : qRgba(0, 0, 0, 0);
    if (QString refusal = out.allocate(); !refusal.isEmpty())
        return refusal;
    // Each row is filled as it is reached, not the whole part at once: the
    // first touch of a large part's memory takes long, and a read that is
    // stopped should see it at its next read of the file, not after it.
    const auto row = [&out, background](int y) {
        auto *pixels = reinterpret_cast<QRgb *>(out.pixels.scanLine(y - out.region.top()));
        std::fill(pixels, pixels + out.region.width(), background);
        return pixels;
    };

    const std::vector<QRgb> palette = paletteOf(*map, transparent);
    const QRect drawn = placed.intersected(out.region);
    std::vector<GifPixelType> line(size_t(qMax(1, image.Width)));
    int rowsLeft = drawn.height();
    for (int stored = 0; rowsLeft > 0; ++stored) {
        if (DGifGetLine(gif.get(), line.data(), image.Width) == GIF_ERROR)
            return failure(gif->Error, file);
        const int y = image.Top + (image.Interlace ? interlacedRow(stored, image.Height) : stored);
        if (y < drawn.top() || y > drawn.bottom())
            continue;
        QRgb *pixels = row(y);
        for (int x = drawn.left(); x <= drawn.right(); ++x)
            pixels[x - out.region.left()] = palette[line[size_t(x - image.Left)]];
        --rowsLeft;
    }
    // Around the first image, only the background.
    for (int y = out.region.top(); y <= out.region.bottom(); ++y)
        if (y < drawn.top() || y > drawn.bottom())
            row(y);
    return {};
}

} // namespace picture
