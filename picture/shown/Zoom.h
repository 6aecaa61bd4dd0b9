#pragma once

#include <QPointF>
#include <QSize>
#include <QString>

// How large the source box shows its picture: at the picture's own size,
// magnified so that each stored pixel is a square of 2, 4, 8 or 16 screen
// pixels, or zoomed out by halves down to "fit", the largest size at which
// the whole picture fits the box. A picture that fits the box at its own size
// zooms in only.
class Zoom
{
public:
    static constexpr int MostMagnified = 16;

    // The picture's own size.
    Zoom() = default;
    static Zoom fit(QSize whole, QSize box);

    // One step larger or smaller; the same zoom where there is none.
    Zoom in(QSize whole, QSize box) const;
    Zoom out(QSize whole, QSize box) const;

    bool operator==(const Zoom &) const = default;

    // Screen pixels a side of a stored pixel takes: 1 at own size and below.
    int magnification() const { return m_step > 0 ? 1 << m_step : 1; }
    bool zoomedOut() const { return m_fit || m_step < 0; }
    // The picture's size at this zoom.
    QSize zoomedSize(QSize whole, QSize box) const;
    // Where a point of the picture, in its own pixels, lies at this zoom.
    QPointF toZoomed(QPointF at, QSize whole, QSize box) const;
    QPointF fromZoomed(QPointF at, QSize whole, QSize box) const;
    // "1:1", "4:1", "1:8", "1:22.1" (at fit, to a tenth).
    QString ratio(QSize whole, QSize box) const;

private:
    explicit Zoom(int step, bool fit = false) : m_step(step), m_fit(fit) {}
    // The scale at which the whole picture just fits the box.
    static double fitScale(QSize whole, QSize box);

    int m_step = 0;  // magnified or zoomed out 2^|step| times
    bool m_fit = false;
};
