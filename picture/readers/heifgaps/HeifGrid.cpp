/*
 * Decides whether the primary item of a HEIF file is a grid of tiles this reader can show, and
 * reads its layout. read checks the grid's essential properties, then its descriptor and tiles,
 * then its transformations, then an alpha grid if it has one. Each refusal goes through refuse,
 * which keeps a problem text beside the Kind returned. readTiles writes m_rows, m_columns and
 * m_size each time it runs, and read relies on this when it compares the alpha grid with the
 * colour one.
 */
#include "HeifGrid.h"

#include "ByteReader.h"

#include <QCoreApplication>

namespace picture {
namespace {

// Grids of narrower tiles are refused: the shown part would need too many of
// them, each decoded apart. Cameras write 256 or 512.
constexpr int TileSideMinimum = 32;

// The ispe body's first four bytes are passed over; a short body, a zero side or a side above
// HeifSideLimit gives an empty size, which readTiles refuses.
QSize spatialExtent(const QByteArray &ispe)
{
    const QByteArray body = HeifItems::boxBody(ispe);
    ByteReader cursor(body);
    cursor.u32();
    const quint32 width = cursor.u32();
    const quint32 height = cursor.u32();
    if (!cursor.ok() || width == 0 || height == 0 || width > HeifSideLimit || height > HeifSideLimit)
        return {};
    return QSize(int(width), int(height));
}

} // namespace

HeifGrid::Kind HeifGrid::read(QIODevice &file, const HeifItems &items)
{
    // Set first, because readTiles and checkProperties read the items through it.
    m_items = &items;
    const HeifItems::Item *grid = items.item(items.primary());
    // A missing or non-grid primary item is reported as Whole, with no problem set.
    if (!grid || grid->type != "grid")
        return Kind::Whole;
    Kind kind = checkProperties(*grid);
    if (kind == Kind::Grid)
        kind = readTiles(file, *grid, m_tiles, m_tileSize);
    if (kind == Kind::Grid) {
        switch (m_transforms.read(items, *grid, m_size)) {
        case HeifTransforms::Result::Read:
            break;
        case HeifTransforms::Result::Unsupported:
            return refuse(Kind::Unsupported, m_transforms.problem());
        case HeifTransforms::Result::Damaged:
            return refuse(Kind::Damaged, m_transforms.problem());
        }
    }
    if (kind != Kind::Grid)
        return kind;
    if (const HeifItems::Item *auxiliary = items.alphaOf(grid->id)) {
        // Kept because reading the alpha grid's tiles overwrites these fields.
        const int rows = m_rows, columns = m_columns;
        const QSize size = m_size;
        QSize alphaTileSize;
        if (auxiliary->type != "grid")
            return refuse(
                Kind::Unsupported, QCoreApplication::translate("picture", "a grid whose alpha is not a grid"));
        if (const Kind read = readTiles(file, *auxiliary, m_alphaTiles, alphaTileSize); read != Kind::Grid)
            return read;
        if (m_rows != rows || m_columns != columns || m_size != size || alphaTileSize != m_tileSize)
            return refuse(
                Kind::Unsupported, QCoreApplication::translate("picture", "a grid whose alpha has other tiles"));
    }
    return Kind::Grid;
}

HeifGrid::Kind HeifGrid::refuse(Kind kind, const QString &problem)
{
    m_problem = problem;
    return kind;
}

HeifGrid::Kind HeifGrid::readTiles(QIODevice &file, const HeifItems::Item &grid, QList<quint32> &tiles,
                                   QSize &tileSize)
{
    const QString misfit = QCoreApplication::translate("picture", "its grid of tiles does not fit together");
    bool cutShort = false;
    const QByteArray data = m_items->data(file, grid, 12, &cutShort);
    ByteReader descriptor(data);
    const quint8 version = descriptor.u8();
    // Flag bit 0 chooses 32-bit sides over 16-bit ones; rows and columns are stored less one, so a
    // byte of 2 means 3.
    const bool wide = descriptor.u8() & 1;
    m_rows = descriptor.u8() + 1;
    m_columns = descriptor.u8() + 1;
    const quint32 width = wide ? descriptor.u32() : descriptor.u16();
    const quint32 height = wide ? descriptor.u32() : descriptor.u16();
    if (!descriptor.ok() || version != 0 || width == 0 || height == 0)
        return refuse(Kind::Damaged, misfit);
    // Kept before the limit check, so a picture refused as TooLarge still has the size it claims.
    m_claimedWidth = width;
    m_claimedHeight = height;
    if (width > HeifSideLimit || height > HeifSideLimit)
        return refuse(Kind::TooLarge, {});
    m_size = QSize(int(width), int(height));

    tiles = m_items->references("dimg", grid.id);
    // There must be one dimg reference per cell: 3 rows of 4 columns need 12.
    if (tiles.size() != m_rows * m_columns)
        return refuse(Kind::Damaged, misfit);
    QByteArray type;
    for (const quint32 id : tiles) {
        const HeifItems::Item *tile = m_items->item(id);
        if (!tile)
            return refuse(Kind::Damaged, misfit);
        // Every tile must be hvc1 or av01 and of the first tile's type.
        if ((tile->type != "hvc1" && tile->type != "av01") || (!type.isEmpty() && tile->type != type))
            return refuse(Kind::Unsupported,
                QCoreApplication::translate("picture", "a grid of tiles coded as '%1'")
                    .arg(QString::fromLatin1(tile->type.toPercentEncoding())));
        type = tile->type;
        const QSize size = spatialExtent(m_items->property(*tile, "ispe"));
        // Every tile must carry the same ispe size as the first one.
        if (size.isEmpty() || (tileSize.isValid() && size != tileSize))
            return refuse(Kind::Damaged, misfit);
        if (size.width() < TileSideMinimum || size.height() < TileSideMinimum)
            return refuse(Kind::Unsupported,
                QCoreApplication::translate("picture", "a grid of tiles narrower than %1 pixels").arg(TileSideMinimum));
        tileSize = size;
    }
    // The tiles cover the picture; those on the right and bottom edges may reach past it.
    if (qint64(tileSize.width()) * m_columns < width || qint64(tileSize.height()) * m_rows < height)
        return refuse(Kind::Damaged, misfit);
    return Kind::Grid;
}

// Properties the grid must be understood by, other than its size, colour and
// depth and the transformations HeifTransforms reads.
HeifGrid::Kind HeifGrid::checkProperties(const HeifItems::Item &grid)
{
    for (qsizetype i = 0; i < grid.properties.size(); ++i) {
        const QByteArray type = HeifItems::boxType(m_items->properties()[grid.properties[i]]);
        // Only properties marked essential refuse the grid; other properties are ignored.
        if (grid.essential[i] && type != "ispe" && type != "colr" && type != "pixi" && type != "irot"
            && type != "imir" && type != "clap")
            return refuse(Kind::Unsupported,
                QCoreApplication::translate("picture", "a grid with a '%1' property")
                    .arg(QString::fromLatin1(type.toPercentEncoding())));
    }
    return Kind::Grid;
}

} // namespace picture
