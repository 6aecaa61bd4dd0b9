#pragma once

#include "HeifItems.h"
#include "HeifTileFile.h"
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
    enum class Kind {
        NotGrid,      // the primary picture is not a grid
        Grid,         // read by its tiles
        Unsupported,  // a grid of a kind this program does not read; problem() says which
        Damaged,      // a grid that does not fit together; problem() says how
        TooLarge,     // a grid beyond 16-bit sides
    };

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
    int columns() const { return m_columns; }
    Orientation orientation() const { return m_transforms.orientation(); }
    bool hasAlpha() const { return !m_alphaTiles.isEmpty(); }

    // The tile in that row and column as a file of its own, carrying the
    // grid's colour and its alpha tile; empty where its data is larger than
    // `limit`, cannot be read, or `cutShort` where it lies past the end.
    QByteArray tileFile(QIODevice &file, int row, int column, qint64 limit, bool &cutShort) const;

private:
    Kind refuse(Kind kind, const QString &problem);
    Kind readTiles(QIODevice &file, const HeifItems::Item &grid, QList<quint32> &tiles, QSize &tileSize);
    Kind checkProperties(const HeifItems::Item &grid);
    HeifTileFile::Picture picture(QIODevice &file, quint32 id, bool alpha, qint64 limit, bool &cutShort) const;

    const HeifItems *m_items = nullptr;
    QSize m_size;
    QSize m_tileSize;
    int m_rows = 0;
    int m_columns = 0;
    HeifTransforms m_transforms;
    QList<quint32> m_tiles;       // row by row
    QList<quint32> m_alphaTiles;  // the same, or none
    QList<QByteArray> m_colour;   // the grid's colr boxes, which its tiles take
    QByteArray m_alphaKind;       // the alpha grid's auxC box
    QString m_problem;
    qint64 m_claimedWidth = 0;
    qint64 m_claimedHeight = 0;
};

} // namespace picture
