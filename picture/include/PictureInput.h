#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

// Reads a picture file for a picture box: upright, in sRGB, and only the part
// the box can show, from the top-left corner or from any other place in the
// picture. A file that cannot be shown exactly as stored is refused with a
// reason that names it.
namespace picture {

class Decoded;

// A picture zoomed out: the upright picture of `whole` pixels, as an earlier
// load gave its size, averaged down to `size`, no larger on either side.
struct ZoomedOut
{
    QSize whole;
    QSize size;
};

// A part of a picture zoomed out.
struct ZoomedPart
{
    QImage picture;  // null when refused, or where the file's picture is no longer of zoom.whole pixels
    QString error;   // empty when loaded: names the file and the reason
    QRect part;      // where `picture` lies in the zoomed-out picture, in its pixels
    QSize whole;     // the upright picture's own size, as the file holds it now
};

struct Loaded
{
    QImage picture;  // null when refused; Format_ARGB32, keeps the file's transparency
    QString error;   // empty when loaded: names the file and the reason
    QRect part;      // where `picture` lies in the upright picture
    QSize whole;     // the upright picture's size
    // Where the reader decoded the whole picture to give this part, so that
    // any other part costs as much (a progressive JPEG, an interlaced PNG, a
    // HEIF that is not a grid): that decode, held only as long as the caller
    // holds it.
    std::shared_ptr<Decoded> decoded;
};

// A picture's whole decode, complete when the picture opens and never changed
// after: it gives any part as load() would give it from the file. Where the
// picture has at most 24 megapixels and the decoder's own form can be held (a
// progressive JPEG's coefficients, a HEIF decoder's frame, an interlaced
// PNG's rows), a part costs only its own conversion; where nothing is held,
// each part is read from the file again, at the cost of the whole decode.
// Parts may be asked for from several threads: they are given one at a time.
class Decoded
{
public:
    virtual ~Decoded() = default;
    // As load(path, wanted, stop), without `decoded`; read from the file,
    // stoppable by `stop`, where the decode cannot give it.
    virtual Loaded part(const QRect &wanted, const std::atomic<bool> *stop) = 0;
    // The memory it holds, in bytes: none where nothing is held.
    virtual qint64 bytes() const = 0;
};

// The part of the upright picture `wanted` asks for, moved as little as it
// takes to lie within the picture and cut to its size: a picture no larger
// than the box always shows from its top-left. Once `stop` is set, reading
// the file fails and the load is refused: a read nobody waits for any more
// ends at its next read of the file.
Loaded load(const QString &path, const QRect &wanted, const std::atomic<bool> *stop = nullptr);

// The part `wanted` of the picture zoomed out, in the zoomed-out picture's
// pixels, moved and cut as load() moves and cuts a part: each pixel the area
// average of the upright sRGB pixels it covers, taken on their
// 8-bit values. Read at a reduced scale where the format decodes so and the
// averages stay within a level of the full decode's, else at full size a
// band of rows at a time, so that a picture too large to keep is still
// averaged in bounded memory; refused where such a view would cover more
// pixels than a reader decodes whole for one part.
ZoomedPart loadZoomedOut(const QString &path, const QRect &wanted, const std::atomic<bool> *stop,
                         const ZoomedOut &zoom);

// The top-left corner of at most `shownArea`.
inline Loaded load(const QString &path, QSize shownArea)
{
    return load(path, QRect(QPoint(0, 0), shownArea));
}

// The text of a refusal: the file's name, then why it cannot be shown.
inline QString refusal(const QString &path, const QString &reason)
{
    return QCoreApplication::translate("picture", "Cannot open \u201C%1\u201D:\n%2")
        .arg(QDir::toNativeSeparators(path), reason);
}

} // namespace picture
