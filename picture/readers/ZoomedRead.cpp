#include "ZoomedRead.h"

#include "AreaAverage.h"

#include <algorithm>

namespace picture {

Loaded zoomedRead(const std::function<Loaded(const QRect &)> &read, const QRect &wanted, const ZoomedOut &zoom,
                  qint64 bandPixels)
{
    const QSize size = wanted.size().boundedTo(zoom.scaled);
    const QRect part(QPoint(std::clamp(wanted.left(), 0, zoom.scaled.width() - size.width()),
                            std::clamp(wanted.top(), 0, zoom.scaled.height() - size.height())),
                     size);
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

} // namespace picture
