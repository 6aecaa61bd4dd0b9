#include "HeifGrid.h"

#include "BoxCursor.h"

namespace picture {
namespace {

// Sides beyond 16 bits are left to libheif, which refuses them.
constexpr int SideLimit = 65535;
// Narrower tiles are left to libheif to decode whole, within the budget: the
// corner would need too many of them, each decoded apart. Cameras write 256
// or 512.
constexpr int TileSideMinimum = 32;

bool isAlpha(const QByteArray &auxiliaryType)
{
    const QByteArray body = HeifItems::boxBody(auxiliaryType);
    BoxCursor cursor(body);
    cursor.u32();
    const QByteArray urn = cursor.text();
    return cursor.ok()
        && (urn == "urn:mpeg:hevc:2015:auxid:1" || urn == "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha");
}

QSize spatialExtent(const QByteArray &ispe)
{
    const QByteArray body = HeifItems::boxBody(ispe);
    BoxCursor cursor(body);
    cursor.u32();
    const quint32 width = cursor.u32();
    const quint32 height = cursor.u32();
    if (!cursor.ok() || width == 0 || height == 0 || width > SideLimit || height > SideLimit)
        return {};
    return QSize(int(width), int(height));
}

// Where the stored rightward and downward directions point once upright, as
// EXIF orientations number them.
Orientation orientationOf(QPoint right, QPoint down)
{
    static const struct
    {
        QPoint right, down;
        Orientation orientation;
    } Table[] = {
        {{1, 0}, {0, 1}, Orientation::TopLeft},     {{-1, 0}, {0, 1}, Orientation::TopRight},
        {{-1, 0}, {0, -1}, Orientation::BottomRight}, {{1, 0}, {0, -1}, Orientation::BottomLeft},
        {{0, 1}, {1, 0}, Orientation::LeftTop},     {{0, 1}, {-1, 0}, Orientation::RightTop},
        {{0, -1}, {-1, 0}, Orientation::RightBottom}, {{0, -1}, {1, 0}, Orientation::LeftBottom},
    };
    for (const auto &entry : Table) {
        if (entry.right == right && entry.down == down)
            return entry.orientation;
    }
    return Orientation::TopLeft;
}

} // namespace

bool HeifGrid::read(QIODevice &file, const HeifItems &items)
{
    m_items = &items;
    const HeifItems::Item *grid = items.item(items.primary());
    if (!grid || grid->type != "grid" || !turn(*grid) || !readTiles(file, *grid, m_tiles, m_tileSize) || !crop())
        return false;
    for (const int index : grid->properties) {
        if (HeifItems::boxType(items.properties()[index]) == "colr")
            m_colour.append(items.properties()[index]);
    }
    for (const quint32 id : items.referrers("auxl", grid->id)) {
        const HeifItems::Item *auxiliary = items.item(id);
        const QByteArray kind = auxiliary ? items.property(*auxiliary, "auxC") : QByteArray();
        if (!isAlpha(kind))
            continue;
        const int rows = m_rows, columns = m_columns;
        const QSize size = m_size;
        QSize alphaTileSize;
        if (auxiliary->type != "grid" || !readTiles(file, *auxiliary, m_alphaTiles, alphaTileSize)
            || m_rows != rows || m_columns != columns || m_size != size || alphaTileSize != m_tileSize)
            return false;
        m_alphaKind = kind;
        break;
    }
    return true;
}

bool HeifGrid::readTiles(QIODevice &file, const HeifItems::Item &grid, QList<quint32> &tiles, QSize &tileSize)
{
    bool cutShort = false;
    const QByteArray data = m_items->data(file, grid, 12, &cutShort);
    BoxCursor descriptor(data);
    const quint8 version = descriptor.u8();
    const bool wide = descriptor.u8() & 1;
    m_rows = descriptor.u8() + 1;
    m_columns = descriptor.u8() + 1;
    const quint32 width = wide ? descriptor.u32() : descriptor.u16();
    const quint32 height = wide ? descriptor.u32() : descriptor.u16();
    if (!descriptor.ok() || version != 0 || width == 0 || height == 0 || width > SideLimit || height > SideLimit)
        return false;
    m_size = QSize(int(width), int(height));

    tiles = m_items->references("dimg", grid.id);
    if (tiles.size() != m_rows * m_columns)
        return false;
    QByteArray type;
    for (const quint32 id : tiles) {
        const HeifItems::Item *tile = m_items->item(id);
        if (!tile || (tile->type != "hvc1" && tile->type != "av01") || (!type.isEmpty() && tile->type != type))
            return false;
        type = tile->type;
        const QSize size = spatialExtent(m_items->property(*tile, "ispe"));
        if (size.width() < TileSideMinimum || size.height() < TileSideMinimum
            || (tileSize.isValid() && size != tileSize))
            return false;
        tileSize = size;
    }
    // The tiles cover the picture; those on the right and bottom edges may reach past it.
    return qint64(tileSize.width()) * m_columns >= width && qint64(tileSize.height()) * m_rows >= height;
}

// The grid's rotations and mirrorings in the order it lists them, and its
// crop; false where it has a property that changes it which this program
// does not apply to tiles (a crop after a turn, say).
bool HeifGrid::turn(const HeifItems::Item &grid)
{
    QPoint right(1, 0), down(0, 1);
    for (qsizetype i = 0; i < grid.properties.size(); ++i) {
        const QByteArray &box = m_items->properties()[grid.properties[i]];
        const QByteArray type = HeifItems::boxType(box);
        const QByteArray body = HeifItems::boxBody(box);
        if (type == "irot" && !body.isEmpty()) {
            // Quarter turns anticlockwise.
            for (int quarter = 0; quarter < (body[0] & 3); ++quarter) {
                right = QPoint(right.y(), -right.x());
                down = QPoint(down.y(), -down.x());
            }
        } else if (type == "imir" && !body.isEmpty()) {
            // Read as libheif 1.15 reads it, which turns every other picture:
            // axis 0 makes top and bottom change places, axis 1 left and right.
            const QPoint mirror = (body[0] & 1) ? QPoint(-1, 1) : QPoint(1, -1);
            right = QPoint(right.x() * mirror.x(), right.y() * mirror.y());
            down = QPoint(down.x() * mirror.x(), down.y() * mirror.y());
        } else if (type == "clap" && m_cleanAperture.isEmpty() && right == QPoint(1, 0) && down == QPoint(0, 1)) {
            // A crop applies to the picture before it is turned.
            m_cleanAperture = body;
        } else if (type == "clap" || (grid.essential[i] && type != "ispe" && type != "colr" && type != "pixi")) {
            return false;
        }
    }
    m_orientation = orientationOf(right, down);
    return true;
}

// The clean aperture: a size, and an offset of its centre from the picture's
// centre, all as fractions. Only a crop on whole pixels is applied by tiles;
// one on half pixels is left to libheif and its rounding.
bool HeifGrid::crop()
{
    m_crop = QRect(QPoint(0, 0), m_size);
    if (m_cleanAperture.isEmpty())
        return true;
    BoxCursor cursor(m_cleanAperture);
    const qint64 width = cursor.u32(), widthDivisor = cursor.u32();
    const qint64 height = cursor.u32(), heightDivisor = cursor.u32();
    const qint64 horizontal = qint32(cursor.u32()), horizontalDivisor = cursor.u32();
    const qint64 vertical = qint32(cursor.u32()), verticalDivisor = cursor.u32();
    if (!cursor.ok() || widthDivisor == 0 || heightDivisor == 0 || horizontalDivisor == 0 || verticalDivisor == 0
        || width % widthDivisor != 0 || height % heightDivisor != 0)
        return false;
    // (side - 1) / 2 + offset - (clean - 1) / 2, counted in halves of 1 / divisor.
    const auto start = [](qint64 side, qint64 clean, qint64 offset, qint64 divisor, int &at) {
        const qint64 halves = (side - clean) * divisor + 2 * offset;
        if (halves % (2 * divisor) != 0)
            return false;
        const qint64 first = halves / (2 * divisor);
        at = int(first);
        return clean >= 1 && first >= 0 && first + clean <= side;
    };
    QPoint origin;
    const qint64 clean[] = {width / widthDivisor, height / heightDivisor};
    if (!start(m_size.width(), clean[0], horizontal, horizontalDivisor, origin.rx())
        || !start(m_size.height(), clean[1], vertical, verticalDivisor, origin.ry()))
        return false;
    m_crop = QRect(origin, QSize(int(clean[0]), int(clean[1])));
    return true;
}

HeifTileFile::Picture HeifGrid::picture(QIODevice &file, quint32 id, bool alpha, qint64 limit, bool &cutShort) const
{
    const HeifItems::Item &tile = *m_items->item(id);
    HeifTileFile::Picture picture;
    picture.type = tile.type;
    picture.data = m_items->data(file, tile, limit, &cutShort);
    for (qsizetype i = 0; i < tile.properties.size(); ++i) {
        const QByteArray &box = m_items->properties()[tile.properties[i]];
        const QByteArray type = HeifItems::boxType(box);
        // Tiles are placed as stored; the grid's colour and alpha kind are theirs.
        if (type == "irot" || type == "imir" || type == "clap" || (type == "colr" && !m_colour.isEmpty() && !alpha)
            || (type == "auxC" && alpha))
            continue;
        picture.properties.append(box);
        picture.essential.append(tile.essential[i]);
    }
    const QList<QByteArray> added = alpha ? QList<QByteArray>{m_alphaKind} : m_colour;
    picture.properties.append(added);
    picture.essential.append(QList<bool>(added.size(), false));
    return picture;
}

QByteArray HeifGrid::tileFile(QIODevice &file, int row, int column, qint64 limit, bool &cutShort) const
{
    const qsizetype index = qsizetype(row) * m_columns + column;
    const HeifTileFile::Picture colour = picture(file, m_tiles[index], false, limit, cutShort);
    if (colour.data.isEmpty())
        return {};
    if (!hasAlpha())
        return HeifTileFile::build(m_items->fileType(), m_items->handler(), colour);
    const HeifTileFile::Picture alpha =
        picture(file, m_alphaTiles[index], true, limit - colour.data.size(), cutShort);
    if (alpha.data.isEmpty())
        return {};
    return HeifTileFile::build(m_items->fileType(), m_items->handler(), colour, &alpha);
}

} // namespace picture
