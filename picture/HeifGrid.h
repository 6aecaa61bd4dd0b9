#pragma once

#include "HeifItems.h"
#include "HeifTileFile.h"
#include "Orientation.h"

#include <QList>
#include <QRect>
#include <QSize>

class QIODevice;

namespace picture {

// A file's primary picture where it is a grid of separately coded tiles, as
// phones store their photos: what each tile is, and how the whole turns
// upright.
class HeifGrid
{
public:
    // False where the primary picture is not a grid, or one that is read
    // whole: cropped at half pixels or after it is turned, its alpha not a
    // grid of the same tiles, or put together wrongly (libheif then says how).
    bool read(QIODevice &file, const HeifItems &items);

    // The picture as stored, cropped but not yet turned; where it lies on the grid.
    QSize size() const { return m_crop.size(); }
    QPoint origin() const { return m_crop.topLeft(); }
    QSize tileSize() const { return m_tileSize; }
    int columns() const { return m_columns; }
    Orientation orientation() const { return m_orientation; }
    bool hasAlpha() const { return !m_alphaTiles.isEmpty(); }

    // The tile in that row and column as a file of its own, carrying the
    // grid's colour and its alpha tile; empty where its data is larger than
    // `limit`, cannot be read, or `cutShort` where it lies past the end.
    QByteArray tileFile(QIODevice &file, int row, int column, qint64 limit, bool &cutShort) const;

private:
    bool readTiles(QIODevice &file, const HeifItems::Item &grid, QList<quint32> &tiles, QSize &tileSize);
    bool turn(const HeifItems::Item &grid);
    bool crop();
    HeifTileFile::Picture picture(QIODevice &file, quint32 id, bool alpha, qint64 limit, bool &cutShort) const;

    const HeifItems *m_items = nullptr;
    QSize m_size;
    QSize m_tileSize;
    int m_rows = 0;
    int m_columns = 0;
    Orientation m_orientation = Orientation::TopLeft;
    QByteArray m_cleanAperture;   // the grid's clap box, or none
    QRect m_crop;
    QList<quint32> m_tiles;       // row by row
    QList<quint32> m_alphaTiles;  // the same, or none
    QList<QByteArray> m_colour;   // the grid's colr boxes, which its tiles take
    QByteArray m_alphaKind;       // the alpha grid's auxC box
};

} // namespace picture
