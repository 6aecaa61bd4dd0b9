#include "ZoomedRead.h"

#include "AreaAverage.h"

#include <algorithm>

namespace picture {

namespace {

// `wanted`, moved as little as it takes to lie within the scaled picture and
// cut to its size.
QRect scaledPart(const QRect &wanted, const ZoomedOut &zoom)
{
    const QSize size = wanted.size().boundedTo(zoom.scaled);
    return QRect(QPoint(std::clamp(wanted.left(), 0, zoom.scaled.width() - size.width()),
                        std::clamp(wanted.top(), 0, zoom.scaled.height() - size.height())),
                 size);
}

} // namespace

QRect zoomedCover(const QRect &wanted, const ZoomedOut &zoom)
{
    return AreaAverage(zoom.whole, zoom.scaled, scaledPart(wanted, zoom)).needed();
}

Loaded zoomedRead(const std::function<Loaded(const QRect &)> &read, const QRect &wanted, const ZoomedOut &zoom,
                  qint64 bandPixels)
{
    const QRect part = scaledPart(wanted, zoom);
    AreaAverage average(zoom.whole, zoom.scaled, part);
    const QRect needed = average.needed();
    const int bandRows = int(std::clamp<qint64>(bandPixels / needed.width(), 1, needed.height()));
    for (int top = needed.top(); top <= needed.bottom(); top += bandRows) {
        const QRect band(needed.left(), top, needed.width(), std::min(bandRows, needed.bottom() + 1 - top));
        Loaded loaded = read(band);
        if (!loaded.error.isEmpty() || loaded.whole != zoom.whole) {
            loaded.picture = QImage();
            loaded.decoded.reset();
            return loaded;
        }
        Q_ASSERT(loaded.part == band);
        average.add(loaded.picture.convertToFormat(QImage::Format_ARGB32), band.topLeft());
    }
    Loaded loaded;
    loaded.picture = average.result();
    loaded.part = part;
    loaded.whole = zoom.whole;
    return loaded;
}

Loaded zoomedFromReduced(const StoredPicture &stored, const QRect &wanted, const ZoomedOut &zoom)
{
    Loaded loaded = stored.uprightInSrgb(StoredPicture::Whole);
    if (loaded.whole != zoom.whole) {
        loaded.picture = QImage();
        return loaded;
    }
    const QRect part = scaledPart(wanted, zoom);
    AreaAverage average(zoom.whole, zoom.scaled, part, stored.reduction,
                        uprightLead(stored.size, stored.orientation, stored.reduction));
    average.add(loaded.picture.convertToFormat(QImage::Format_ARGB32), QPoint(0, 0));
    loaded.picture = average.result();
    loaded.part = part;
    return loaded;
}

} // namespace picture
