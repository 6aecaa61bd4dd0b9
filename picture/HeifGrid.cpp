/*
 * Reads a HEIF file's primary item when it is a grid of tiles, so that each tile can be decoded
 * apart. read works in a fixed order. turn folds the grid's rotations and mirrorings into one
 * orientation and keeps a crop listed before them. readTiles checks the grid descriptor and its
 * tiles. crop turns the kept crop into a rectangle on the grid's size. Then the grid's colour
 * boxes and an alpha grid of the same layout are taken. read keeps a pointer to the items, which
 * must stay alive while picture and tileFile are used. tileFile builds, for one tile, a HEIF file
 * of its own holding its colour data and any alpha data, with the grid's colour and alpha kind in
 * place of the tile's.
 */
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

// The auxC body holds a 4-byte version and flags, then a URN ended by a zero byte, and only the
// two alpha URNs count. An empty box fails the cursor and counts as no alpha.
bool isAlpha(const QByteArray &auxiliaryType)
{
    const QByteArray body = HeifItems::boxBody(auxiliaryType);
    BoxCursor cursor(body);
    cursor.u32();
    const QByteArray urn = cursor.text();
    return cursor.ok()
        && (urn == "urn:mpeg:hevc:2015:auxid:1" || urn == "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha");
}

// The ispe body holds version and flags, then a 32-bit width and height. A zero side, or one
// beyond SideLimit, gives an empty size, which readTiles refuses.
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
    // Each entry gives where the stored right and down point once upright. For one quarter turn
    // anticlockwise, turn moves right (1, 0) to (0, -1) and down (0, 1) to (1, 0), which is
    // LeftBottom.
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
    // A pair not in the table is taken as upright.
    return Orientation::TopLeft;
}

} // namespace

HeifGrid::Kind HeifGrid::read(QIODevice &file, const HeifItems &items)
{
    m_items = &items;
    const HeifItems::Item *grid = items.item(items.primary());
    // No problem is recorded when the primary item is missing or is no grid.
    if (!grid || grid->type != "grid")
        return Kind::NotGrid;
    // turn comes first because it keeps the crop, and crop needs the size that readTiles reads.
    Kind kind = turn(*grid);
    if (kind == Kind::Grid)
        kind = readTiles(file, *grid, m_tiles, m_tileSize);
    if (kind == Kind::Grid)
        kind = crop();
    if (kind != Kind::Grid)
        return kind;
    // The grid's colr boxes are kept to stand in for each tile's own.
    for (const int index : grid->properties) {
        if (HeifItems::boxType(items.properties()[index]) == "colr")
            m_colour.append(items.properties()[index]);
    }
    for (const quint32 id : items.referrers("auxl", grid->id)) {
        const HeifItems::Item *auxiliary = items.item(id);
        // An auxiliary item that cannot be found gives an empty auxC, which isAlpha refuses, so
        // auxiliary is not null past the check.
        const QByteArray kind = auxiliary ? items.property(*auxiliary, "auxC") : QByteArray();
        if (!isAlpha(kind))
            continue;
        // readTiles overwrites the rows, columns and size, so the colour grid's values are saved
        // to compare with the alpha grid's.
        const int rows = m_rows, columns = m_columns;
        const QSize size = m_size;
        // Starts invalid, so the alpha tiles' size is read afresh and compared afterwards.
        QSize alphaTileSize;
        if (auxiliary->type != "grid")
            return refuse(Kind::Unsupported, QStringLiteral("a grid whose alpha is not a grid"));
        if (const Kind read = readTiles(file, *auxiliary, m_alphaTiles, alphaTileSize); read != Kind::Grid)
            return read;
        if (m_rows != rows || m_columns != columns || m_size != size || alphaTileSize != m_tileSize)
            return refuse(Kind::Unsupported, QStringLiteral("a grid whose alpha has other tiles"));
        // The alpha's auxC box, given to every alpha tile in place of its own. Only the first
        // alpha auxiliary is used.
        m_alphaKind = kind;
        break;
    }
    return Kind::Grid;
}

// TooLarge is refused with an empty problem; the claimed sides tell what is too large.
HeifGrid::Kind HeifGrid::refuse(Kind kind, const QString &problem)
{
    m_problem = problem;
    return kind;
}

HeifGrid::Kind HeifGrid::readTiles(QIODevice &file, const HeifItems::Item &grid, QList<quint32> &tiles,
                                   QSize &tileSize)
{
    const QString misfit = QStringLiteral("its grid of tiles does not fit together");
    bool cutShort = false;
    // Only the first 12 bytes are read: version, flags, rows and columns each less one, and two
    // sides of at most 32 bits.
    const QByteArray data = m_items->data(file, grid, 12, &cutShort);
    BoxCursor descriptor(data);
    const quint8 version = descriptor.u8();
    // Flag bit 0 makes the sides 32 bits wide instead of 16.
    const bool wide = descriptor.u8() & 1;
    // Rows and columns are stored less one, so each is from 1 to 256.
    m_rows = descriptor.u8() + 1;
    m_columns = descriptor.u8() + 1;
    const quint32 width = wide ? descriptor.u32() : descriptor.u16();
    const quint32 height = wide ? descriptor.u32() : descriptor.u16();
    if (!descriptor.ok() || version != 0 || width == 0 || height == 0)
        return refuse(Kind::Damaged, misfit);
    // The claimed sides are kept before the size check, so that a grid too large still reports
    // them.
    m_claimedWidth = width;
    m_claimedHeight = height;
    if (width > SideLimit || height > SideLimit)
        return refuse(Kind::TooLarge, {});
    m_size = QSize(int(width), int(height));

    tiles = m_items->references("dimg", grid.id);
    // The dimg references list the tiles row by row, one for each cell, and tileFile indexes them
    // as row * columns + column.
    if (tiles.size() != m_rows * m_columns)
        return refuse(Kind::Damaged, misfit);
    QByteArray type;
    for (const quint32 id : tiles) {
        const HeifItems::Item *tile = m_items->item(id);
        if (!tile)
            return refuse(Kind::Damaged, misfit);
        // Every tile must be coded as 'hvc1' or 'av01', and all the same way.
        if ((tile->type != "hvc1" && tile->type != "av01") || (!type.isEmpty() && tile->type != type))
            return refuse(Kind::Unsupported, QStringLiteral("a grid of tiles coded as '%1'")
                                                 .arg(QString::fromLatin1(tile->type.toPercentEncoding())));
        type = tile->type;
        const QSize size = spatialExtent(m_items->property(*tile, "ispe"));
        // Every tile needs a readable ispe of the same size as the first tile.
        if (size.isEmpty() || (tileSize.isValid() && size != tileSize))
            return refuse(Kind::Damaged, misfit);
        if (size.width() < TileSideMinimum || size.height() < TileSideMinimum)
            return refuse(Kind::Unsupported,
                          QStringLiteral("a grid of tiles narrower than %1 pixels").arg(TileSideMinimum));
        tileSize = size;
    }
    // The tiles cover the picture; those on the right and bottom edges may reach past it.
    if (qint64(tileSize.width()) * m_columns < width || qint64(tileSize.height()) * m_rows < height)
        return refuse(Kind::Damaged, misfit);
    return Kind::Grid;
}

// The grid's rotations and mirrorings in the order it lists them, and its
// crop, which comes first.
HeifGrid::Kind HeifGrid::turn(const HeifItems::Item &grid)
{
    // Where the stored picture's right and down point, starting upright.
    QPoint right(1, 0), down(0, 1);
    for (qsizetype i = 0; i < grid.properties.size(); ++i) {
        const QByteArray &box = m_items->properties()[grid.properties[i]];
        const QByteArray type = HeifItems::boxType(box);
        const QByteArray body = HeifItems::boxBody(box);
        if (type == "irot" && !body.isEmpty()) {
            // Quarter turns anticlockwise.
            for (int quarter = 0; quarter < (body[0] & 3); ++quarter) {
                // Each quarter turn maps (x, y) to (y, -x), so right (1, 0) becomes (0, -1).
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
        } else if (type == "clap") {
            return refuse(Kind::Unsupported, QStringLiteral("a grid cropped after it is turned"));
        } else if (grid.essential[i] && type != "ispe" && type != "colr" && type != "pixi") {
            return refuse(Kind::Unsupported, QStringLiteral("a grid with a '%1' property")
                                                 .arg(QString::fromLatin1(type.toPercentEncoding())));
        }
    }
    m_orientation = orientationOf(right, down);
    return Kind::Grid;
}

// The clean aperture: a size, and an offset of its centre from the picture's
// centre, all as fractions. Only a crop on whole pixels is read: a crop on
// half pixels would need libheif's rounding, which the program does not copy.
HeifGrid::Kind HeifGrid::crop()
{
    // Without a crop, the whole picture is kept.
    m_crop = QRect(QPoint(0, 0), m_size);
    if (m_cleanAperture.isEmpty())
        return Kind::Grid;
    BoxCursor cursor(m_cleanAperture);
    const qint64 width = cursor.u32(), widthDivisor = cursor.u32();
    const qint64 height = cursor.u32(), heightDivisor = cursor.u32();
    // The offsets are signed 32-bit fractions; the sizes and divisors are unsigned.
    const qint64 horizontal = qint32(cursor.u32()), horizontalDivisor = cursor.u32();
    const qint64 vertical = qint32(cursor.u32()), verticalDivisor = cursor.u32();
    if (!cursor.ok() || widthDivisor == 0 || heightDivisor == 0 || horizontalDivisor == 0 || verticalDivisor == 0)
        return refuse(Kind::Damaged, QStringLiteral("its crop is damaged"));
    if (width % widthDivisor != 0 || height % heightDivisor != 0)
        return refuse(Kind::Unsupported, QStringLiteral("a grid cropped to a fraction of a pixel"));
    const qint64 clean[] = {width / widthDivisor, height / heightDivisor};
    const qint64 sides[] = {m_size.width(), m_size.height()};
    const qint64 offsets[] = {horizontal, vertical};
    const qint64 divisors[] = {horizontalDivisor, verticalDivisor};
    qint64 starts[2];
    for (int axis = 0; axis < 2; ++axis) {
        if (clean[axis] < 1 || clean[axis] > sides[axis])
            return refuse(Kind::Damaged, QStringLiteral("its crop reaches past the picture"));
        // (side - 1) / 2 + offset - (clean - 1) / 2, counted in halves of 1 / divisor.
        const qint64 halves = (sides[axis] - clean[axis]) * divisors[axis] + 2 * offsets[axis];
        // For a side of 1000, a crop of 800 and an offset of 0 over 1, halves is 200 and the start
        // is 100. An offset of 1 over 2 makes halves 402, which 4 does not divide, so it is
        // refused.
        if (halves % (2 * divisors[axis]) != 0)
            return refuse(Kind::Unsupported, QStringLiteral("a grid cropped on half pixels"));
        starts[axis] = halves / (2 * divisors[axis]);
        // The crop must start inside the picture and end within it.
        if (starts[axis] < 0 || starts[axis] > sides[axis] - clean[axis])
            return refuse(Kind::Damaged, QStringLiteral("its crop reaches past the picture"));
    }
    // In the stored picture's coordinates, before any turn.
    m_crop = QRect(int(starts[0]), int(starts[1]), int(clean[0]), int(clean[1]));
    return Kind::Grid;
}

// Takes up to limit bytes of a tile's data with the tile's properties, less its turns and crop. A
// colour tile also loses its colr when the grid has its own, and an alpha tile loses its auxC. The
// grid's colour or alpha kind is then added, marked not essential.
HeifTileFile::Picture HeifGrid::picture(QIODevice &file, quint32 id, bool alpha, qint64 limit, bool &cutShort) const
{
    // The id comes from the tiles readTiles checked, so the item exists.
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
    // An alpha tile gets the one auxC box; a colour tile gets every colr the grid holds, which may
    // be none.
    const QList<QByteArray> added = alpha ? QList<QByteArray>{m_alphaKind} : m_colour;
    picture.properties.append(added);
    picture.essential.append(QList<bool>(added.size(), false));
    return picture;
}

QByteArray HeifGrid::tileFile(QIODevice &file, int row, int column, qint64 limit, bool &cutShort) const
{
    // Tiles are listed row by row: in 3 columns, row 1 column 2 is index 5.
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
    // The tile's file keeps the original file type and handler.
    return HeifTileFile::build(m_items->fileType(), m_items->handler(), colour, &alpha);
}

} // namespace picture
