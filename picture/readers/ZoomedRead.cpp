/*
 * Produces parts of a zoomed-out picture by area-averaging the full-size upright picture.
 * zoomedPart first fits the asked rectangle into the zoomed-out size, and AreaAverage then names
 * the full-size pixels that part needs. zoomedRead fetches those pixels through `read` in bands of
 * rows and feeds them in order, while zoomedFromReduced feeds one whole reduced picture. Either
 * returns early, with no picture, when the size read is not zoom.whole.
 */
#include "ZoomedRead.h"

#include "AreaAverage.h"

#include <algorithm>

namespace picture {

namespace {

// `wanted`, moved as little as it takes to lie within the zoomed-out picture
// and cut to its size.
QRect zoomedPart(const QRect &wanted, const ZoomedOut &zoom)
{
    const QSize size = wanted.size().boundedTo(zoom.size);
    // The size is bounded first so that each clamp's upper end is never below 0: for an 800 x 600
    // zoom, wanted (700, -50) 300 x 200 becomes (500, 0) 300 x 200.
    return QRect(QPoint(std::clamp(wanted.left(), 0, zoom.size.width() - size.width()),
                        std::clamp(wanted.top(), 0, zoom.size.height() - size.height())),
                 size);
}

} // namespace

QRect zoomedCover(const QRect &wanted, const ZoomedOut &zoom)
{
    return AreaAverage(zoom.whole, zoom.size, zoomedPart(wanted, zoom)).needed();
}

ZoomedPart zoomedRead(const std::function<Loaded(const QRect &)> &read, const QRect &wanted, const ZoomedOut &zoom,
                      qint64 bandPixels)
{
    ZoomedPart zoomed;
    zoomed.part = zoomedPart(wanted, zoom);
    zoomed.whole = zoom.whole;
    AreaAverage average(zoom.whole, zoom.size, zoomed.part);
    const QRect needed = average.needed();
    // Rows per band fill bandPixels but are at least 1 and at most the whole height: 1,000,000
    // pixels over a need 4000 wide gives 250 rows.
    const int bandRows = int(std::clamp<qint64>(bandPixels / needed.width(), 1, needed.height()));
    for (int top = needed.top(); top <= needed.bottom(); top += bandRows) {
        const QRect band(needed.left(), top, needed.width(), std::min(bandRows, needed.bottom() + 1 - top));
        const Loaded loaded = read(band);
        // A changed size ends the read just as an error does, and the part is given back without a
        // picture.
        if (!loaded.error.isEmpty() || loaded.whole != zoom.whole) {
            zoomed.error = loaded.error;
            zoomed.whole = loaded.whole;
            return zoomed;
        }
        Q_ASSERT(loaded.part == band);
        average.add(loaded.picture.convertToFormat(QImage::Format_ARGB32), band.topLeft());
    }
    zoomed.picture = average.result();
    return zoomed;
}

ZoomedPart zoomedFromReduced(const StoredPicture &stored, const QRect &wanted, const ZoomedOut &zoom)
{
    const Loaded loaded = stored.uprightInSrgb(StoredPicture::Whole);
    ZoomedPart zoomed;
    zoomed.part = zoomedPart(wanted, zoom);
    zoomed.whole = loaded.whole;
    if (loaded.whole != zoom.whole)
        return zoomed;
    AreaAverage average(zoom.whole, zoom.size, zoomed.part, stored.reduction,
                        uprightLead(stored.size, stored.orientation, stored.reduction));
    average.add(loaded.picture.convertToFormat(QImage::Format_ARGB32), QPoint(0, 0));
    zoomed.picture = average.result();
    return zoomed;
}

} // namespace picture
