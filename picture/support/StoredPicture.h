#pragma once

#include "Orientation.h"
#include "PictureInput.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <limits>
#include <memory>

namespace picture {

class StoredDecode;

// How a reader's pixels are to be understood before they become sRGB. A
// reader whose samples are deeper than 8 bits and that has a profile to
// convert them by may hand them over in Format_RGBA64 instead, the same
// samples in the same order at 16 bits, so that the conversion starts from
// the file's own precision.
enum class ColourModel {
    Rgb,           // Format_ARGB32, not premultiplied; an RGB profile applies
    Grey,          // Format_ARGB32 with red = green = blue; a grey profile applies
    Cmyk,          // four bytes a pixel in Format_RGBA8888's byte order: C, M, Y, K (0 = no ink)
    CmykInverted,  // the same with every byte inverted, as Adobe's JPEGs store it
};

// What a reader gives back: the pixels of the stored picture that turn into
// the shown part once the picture stands upright, still as they are stored.
// Readers decode no more of the file than they must to fill `pixels`.
struct StoredPicture
{
    // Asks for the whole picture, whatever its size.
    static constexpr QRect Whole{0, 0, std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};

    QSize size;                                        // the whole picture, as stored
    Orientation orientation = Orientation::TopLeft;   // how it turns upright
    QRect region;                                      // storedRegion(size, orientation, wanted)
    // Each pixel stands for reduction x reduction of the region's, the last
    // row and column for what is left: a whole picture read at a reduced scale.
    int reduction = 1;
    QImage pixels;                                     // pixelSize() pixels of `region`
    ColourModel model = ColourModel::Rgb;
    QByteArray iccProfile;                             // embedded profile; empty means sRGB
    // Where the reader decoded the whole picture to give the region, so that
    // any other region costs as much: that decode.
    std::shared_ptr<StoredDecode> decode;

    // The picture's size and orientation, and the region that shows the
    // upright part `wanted` of it (see uprightPart()).
    void locate(QSize storedSize, Orientation storedOrientation, const QRect &wanted);
    // The number of pixels the region is read in, across and down.
    QSize pixelSize() const
    {
        return QSize((region.width() + reduction - 1) / reduction, (region.height() + reduction - 1) / reduction);
    }
    // The region's pixels, left undefined; returns why they cannot be had.
    QString allocate(QImage::Format format = QImage::Format_ARGB32);
    // The region as the program shows it: upright and in sRGB, `wanted`
    // being what locate() was given; `part` and `whole` in the picture's own
    // pixels, even where `picture` is reduced. Called on a picture about to
    // go, it converts the pixels where they lie when no one else holds them.
    Loaded uprightInSrgb(const QRect &wanted) const &;
    Loaded uprightInSrgb(const QRect &wanted) &&;
};

} // namespace picture
