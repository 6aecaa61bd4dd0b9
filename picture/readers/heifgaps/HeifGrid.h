#pragma once

#include "HeifItems.h"
#include "HeifTransforms.h"
#include "Orientation.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

class QIODevice;

namespace picture {

// A file's primary picture where it is a grid of separately coded tiles, as
// phones store their photos: what each tile is, and how the whole turns
// upright.
class HeifGrid
{
public:
    // Whole where the primary picture is not a grid; else Grid, or why it cannot be read.
    using Kind = HeifPrimary::Kind;

    // libheif is never given a grid to decode whole: fuzzing made its grid
    // decoding read past the end of a buffer of its own, so a grid is read
    // by its tiles or refused.
    Kind read(QIODevice &file, const HeifItems &items);
    QString problem() const { return m_problem; }
    // The sides the grid claims, also where they are too large.
    qint64 claimedWidth() const { return m_claimedWidth; }
    qint64 claimedHeight() const { return m_claimedHeight; }

    // The picture as stored, cropped but not yet turned; where it lies on the grid.
    QSize size() const { return m_transforms.crop().size(); }
    QPoint origin() const { return m_transforms.crop().topLeft(); }
    QSize tileSize() const { return m_tileSize; }
    Orientation orientation() const { return m_transforms.orientation(); }
    bool hasAlpha() const { return !m_alphaTiles.isEmpty(); }

    // The items of the tile in that row and column and of its alpha tile
    // (0 where the grid has no alpha).
    quint32 tile(int row, int column) const { return m_tiles[qsizetype(row) * m_columns + column]; }
    quint32 alphaTile(int row, int column) const
    {
        return hasAlpha() ? m_alphaTiles[qsizetype(row) * m_columns + column] : 0;
    }

private:
    Kind refuse(Kind kind, const QString &problem);
    Kind readTiles(QIODevice &file, const HeifItems::Item &grid, QList<quint32> &tiles, QSize &tileSize);
    Kind checkProperties(const HeifItems::Item &grid);

    const HeifItems *m_items = nullptr;
    QSize m_size;
    QSize m_tileSize;
    int m_rows = 0;
    int m_columns = 0;
    HeifTransforms m_transforms;
    QList<quint32> m_tiles;       // row by row
    QList<quint32> m_alphaTiles;  // the same, or none
    QString m_problem;
    qint64 m_claimedWidth = 0;
    qint64 m_claimedHeight = 0;
};

} // namespace picture
