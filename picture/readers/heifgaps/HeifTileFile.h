#pragma once

#include <QByteArray>
#include <QList>

namespace picture {

// A HEIF or AVIF file of one coded picture, and its alpha where it has one,
// made from a tile of a larger file: libheif decodes it as it would the
// tile, at the cost of the tile alone.
class HeifTileFile
{
public:
    struct Picture
    {
        QByteArray type;               // the item type: "hvc1", "av01"
        QList<QByteArray> properties;  // whole property boxes
        QList<bool> essential;         // one for each of them
        QByteArray data;
    };

    // `fileType` and `handler` are the larger file's ftyp and hdlr boxes; an
    // alpha picture needs its auxC among its properties. Empty where the
    // pictures have more properties than one-byte associations can name.
    static QByteArray build(const QByteArray &fileType, const QByteArray &handler, const Picture &colour,
                            const Picture *alpha = nullptr);
};

} // namespace picture
