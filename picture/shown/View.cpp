/*
 * Places a part within the zoomed picture and maps it back to the picture's own pixels. A zoom
 * goes through picture coordinates and back, and every view made passes through placed().
 */
#include "View.h"

#include <algorithm>
#include <cmath>

View View::placed(const Zoom &zoom, QPoint topLeft, QSize whole, QSize box)
{
    const QSize zoomed = zoom.zoomedSize(whole, box);
    // A picture smaller than the box at this zoom is shown whole along that side: with a box of
    // 800x600 and a zoomed size of 400x900, the part is 400x600 and x stays 0.
    const QSize size = box.boundedTo(zoomed);
    const int x = std::clamp(topLeft.x(), 0, zoomed.width() - size.width());
    const int y = std::clamp(topLeft.y(), 0, zoomed.height() - size.height());
    return View{zoom, QRect(QPoint(x, y), size)};
}

// The middle of the pixel under the anchor stays under it.
View View::zoomedTo(const Zoom &to, QPoint anchor, QSize whole, QSize box) const
{
    const QPointF pointed = zoom.fromZoomed(part.topLeft() + anchor + QPointF(0.5, 0.5), whole, box);
    const QPointF topLeft = to.toZoomed(pointed, whole, box) - anchor - QPointF(0.5, 0.5);
    return placed(to, topLeft.toPoint(), whole, box);
}

QRect View::storedPart() const
{
    const int times = zoom.magnification();
    // Integer division gives the stored pixel each zoomed pixel magnifies: at a magnification of
    // 4, zoomed x 4 to 7 all come from stored x 1.
    return QRect(QPoint(part.left() / times, part.top() / times), QPoint(part.right() / times, part.bottom() / times));
}

QRect View::partOfWhole(QSize whole, QSize box) const
{
    if (!zoom.zoomedOut())
        return storedPart();
    const QPointF from = zoom.fromZoomed(part.topLeft(), whole, box);
    // The far edge, one past the last pixel, is mapped; then floor and ceil widen the rectangle to
    // every stored pixel the part touches at all.
    const QPointF to = zoom.fromZoomed(part.bottomRight() + QPoint(1, 1), whole, box);
    return QRect(QPoint(int(std::floor(from.x())), int(std::floor(from.y()))),
                 QPoint(int(std::ceil(to.x())) - 1, int(std::ceil(to.y())) - 1));
}
