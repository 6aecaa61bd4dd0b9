#pragma once

#include "Orientation.h"

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

class QIODevice;

namespace picture {

// HEIF sides are 32-bit; a side beyond this is refused before anything is decoded.
constexpr int HeifSideLimit = 65535;

// What libheif 1.15 does not tell of a HEIF or AVIF file's primary picture,
// read by the program from the file's boxes: how it is coded, and where its
// upright corner comes from. Its decoder is fed the coded data handed out
// here: a grid's tile by tile, under the shown part only; any other picture
// whole, as stored (or libheif decodes it), turned by the caller. (README.md
// says why, and when this can go.)
class HeifPrimary
{
public:
    enum class Kind {
        Unread,        // boxes the program cannot read: libheif alone is asked about the file
        Whole,         // decoded whole; see turnsUpright() and coded()
        Grid,          // decoded by the tiles under the shown part; see tileCoded()
        CannotDecode,  // coded in a way libheif 1.15 does not decode; problem() names it
        Unsupported,   // a grid of a kind this program does not read; problem() says which
        Damaged,       // a grid that does not fit together; problem() says how
        TooLarge,      // a grid beyond 16-bit sides, claimedWidth() x claimedHeight()
    };

    HeifPrimary();
    ~HeifPrimary();

    Kind read(QIODevice &file);
    QString problem() const { return m_problem; }
    qint64 claimedWidth() const { return m_claimedWidth; }
    qint64 claimedHeight() const { return m_claimedHeight; }

    // Where the picture to show lies on the decoded one (a whole picture as
    // stored, `stored` pixels, or the grid), and how it turns upright. False
    // for a whole picture whose crop the program does not read (on half
    // pixels, or after a turn): libheif is then left to crop and turn it.
    bool turnsUpright(QSize stored);
    QRect crop() const { return m_crop; }
    Orientation orientation() const { return m_orientation; }

    // The coded data of a whole picture, of the pictures it is made of and
    // of its alpha, in bytes, at most the file's size.
    qint64 codedBytes(QIODevice &file) const;

    // A whole picture's coded item as its decoder takes it.
    struct Coded
    {
        QByteArray type;    // "hvc1", "av01"; empty where there is no such item
        QByteArray config;  // its hvcC or av1C box, header included
        QByteArray data;
        int operatingPoint = 0;  // the AV1 operating point its a1op box selects
    };
    // The coded data of a whole picture, and of its alpha where it has one
    // (else `alpha.type` is empty), at most `limit` bytes in all. False where
    // they cannot be read, are larger, or `cutShort` where they lie past the
    // end; also where the alpha is premultiplied, which the caller does not
    // undo, or either is coded in another way than HEVC or AV1.
    bool coded(QIODevice &file, qint64 limit, Coded &colour, Coded &alpha, bool &cutShort) const;

    // A grid's tile in that row and column, and its alpha tile where the grid
    // has one, as coded() hands out a whole picture's; the grid's colour is
    // theirs.
    QSize tileSize() const;
    bool tileCoded(QIODevice &file, int row, int column, qint64 limit, Coded &colour, Coded &alpha,
                   bool &cutShort) const;

    // Whether a top-level box claims more bytes than the file holds: libheif
    // reports a cut-off box as missing ("No 'meta' box"), not as cut off.
    static bool runsPastEnd(QIODevice &file);

private:
    struct Boxes;
    std::unique_ptr<Boxes> m_boxes;
    QRect m_crop;
    Orientation m_orientation = Orientation::TopLeft;
    QString m_problem;
    qint64 m_claimedWidth = 0;
    qint64 m_claimedHeight = 0;
};

} // namespace picture
