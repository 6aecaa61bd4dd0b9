#include "Orientation.h"

#include <QTransform>

#include <libexif/exif-data.h>

#include <algorithm>
#include <memory>

namespace picture {

Orientation orientationFromTag(int value)
{
    return value >= 1 && value <= 8 ? Orientation(value) : Orientation::TopLeft;
}

Orientation exifOrientation(const QByteArray &exif)
{
    // libexif finds the TIFF structure only behind its "Exif\0\0" lead, which
    // JPEG's APP1 carries but PNG's eXIf and WebP's EXIF chunk leave out.
    static const QByteArray Lead("Exif\0\0", 6);
    const QByteArray block = exif.startsWith(Lead) ? exif : Lead + exif;
    const std::unique_ptr<ExifData, decltype(&exif_data_unref)> data(
        exif_data_new_from_data(reinterpret_cast<const unsigned char *>(block.constData()), unsigned(block.size())),
        exif_data_unref);
    if (!data)
        return Orientation::TopLeft;
    const ExifEntry *entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || entry->size < 2)
        return Orientation::TopLeft;
    return orientationFromTag(exif_get_short(entry->data, exif_data_get_byte_order(data.get())));
}

namespace {

// The orientations that turn the picture a quarter, so that its stored rows
// become upright columns.
bool transposes(Orientation orientation)
{
    return int(orientation) >= int(Orientation::LeftTop);
}

} // namespace

QSize uprightSize(QSize stored, Orientation orientation)
{
    return transposes(orientation) ? stored.transposed() : stored;
}

QRect uprightPart(QSize stored, Orientation orientation, QRect wanted)
{
    const QSize whole = uprightSize(stored, orientation);
    const QSize size = wanted.size().boundedTo(whole).expandedTo(QSize(0, 0));
    return QRect(QPoint(std::clamp(wanted.x(), 0, whole.width() - size.width()),
                        std::clamp(wanted.y(), 0, whole.height() - size.height())),
                 size);
}

namespace {

// Whether the stored columns, and the stored rows, run backwards once
// upright: counted from the stored right edge, from the bottom one.
struct FarEdges
{
    bool right = false, bottom = false;
};

FarEdges farEdges(Orientation orientation)
{
    switch (orientation) {
    case Orientation::TopLeft:
    case Orientation::LeftTop:
        return {false, false};
    case Orientation::TopRight:
    case Orientation::LeftBottom:
        return {true, false};
    case Orientation::BottomRight:
    case Orientation::RightBottom:
        return {true, true};
    case Orientation::BottomLeft:
    case Orientation::RightTop:
        return {false, true};
    }
    return {};
}

} // namespace

QRect storedRegion(QSize stored, Orientation orientation, QRect wanted)
{
    const QRect part = uprightPart(stored, orientation, wanted);
    // The part's place and extent along the stored rows and columns, counted
    // from the stored top-left ...
    const bool across = transposes(orientation);
    const QRect region(across ? QPoint(part.y(), part.x()) : part.topLeft(), uprightSize(part.size(), orientation));
    // ... then from the stored edge the upright left or top edge comes from.
    const FarEdges from = farEdges(orientation);
    return QRect(QPoint(from.right ? stored.width() - region.x() - region.width() : region.x(),
                        from.bottom ? stored.height() - region.y() - region.height() : region.y()),
                 region.size());
}

QPoint uprightLead(QSize stored, Orientation orientation, int reduction)
{
    const auto missing = [reduction](int side) { return (reduction - side % reduction) % reduction; };
    const FarEdges from = farEdges(orientation);
    const QPoint lead(from.right ? missing(stored.width()) : 0, from.bottom ? missing(stored.height()) : 0);
    return transposes(orientation) ? lead.transposed() : lead;
}

QImage upright(const QImage &region, Orientation orientation)
{
    // Quarter turns go through Qt's exact 90-degree paths; no pixel is resampled.
    const auto quarter = [&region](int degrees) { return region.transformed(QTransform().rotate(degrees)); };
    switch (orientation) {
    case Orientation::TopLeft:
        return region;
    case Orientation::TopRight:
        return region.mirrored(true, false);
    case Orientation::BottomRight:
        return region.mirrored(true, true);
    case Orientation::BottomLeft:
        return region.mirrored(false, true);
    case Orientation::LeftTop:
        return quarter(90).mirrored(true, false);
    case Orientation::RightTop:
        return quarter(90);
    case Orientation::RightBottom:
        return quarter(90).mirrored(false, true);
    case Orientation::LeftBottom:
        return quarter(270);
    }
    return region;
}

} // namespace picture
