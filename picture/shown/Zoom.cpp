/*
 * A zoom is either the fit to the box or a step: step s scales by two to the power s, and negative
 * steps shrink. in() and out() move between steps and the fit. zoomedSize() turns either kind into
 * pixels, and the mapping and the ratio all derive from that size.
 */
#include "Zoom.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int MostInSteps = 4;  // 16 = 2^4

int rounded(double side)
{
    // At least one pixel, so a far zoom-out of a thin picture keeps each side.
    return std::max(1, int(std::lround(side)));
}

} // namespace

double Zoom::fitScale(QSize whole, QSize box)
{
    return std::min(double(box.width()) / whole.width(), double(box.height()) / whole.height());
}

Zoom Zoom::fit(QSize whole, QSize box)
{
    // The fit is only used where the picture must shrink to fit the box.
    return fitScale(whole, box) >= 1 ? Zoom() : Zoom(0, true);
}

Zoom Zoom::in(QSize whole, QSize box) const
{
    if (!m_fit)
        return Zoom(std::min(m_step + 1, MostInSteps));
    // The first half above the fit.
    int step = 0;
    // With a fit scale of 0.3: at step 0 the half, 0.5, exceeds it, so the step becomes -1. At
    // step -1 the half, 0.25, does not exceed it, so zooming in gives step -1, a scale of 0.5.
    while (std::ldexp(1.0, step - 1) > fitScale(whole, box))
        --step;
    return Zoom(step);
}

Zoom Zoom::out(QSize whole, QSize box) const
{
    // The fit is the farthest out. A picture that fits at its own size goes no lower than step 0.
    if (m_fit || (fitScale(whole, box) >= 1 && m_step <= 0))
        return *this;
    // Steps down while the next step still exceeds the fit. With a fit of 0.3, step -1 (0.5) gives
    // way to the fit, since 0.25 is not above it.
    if (m_step > 0 || std::ldexp(1.0, m_step - 1) > fitScale(whole, box))
        return Zoom(m_step - 1);
    return fit(whole, box);
}

QSize Zoom::zoomedSize(QSize whole, QSize box) const
{
    if (m_fit) {
        const double scale = fitScale(whole, box);
        return QSize(std::min(box.width(), rounded(whole.width() * scale)),
                     std::min(box.height(), rounded(whole.height() * scale)));
    }
    if (m_step >= 0)
        return whole * (1 << m_step);
    return QSize(rounded(std::ldexp(whole.width(), m_step)), rounded(std::ldexp(whole.height(), m_step)));
}

QPointF Zoom::toZoomed(QPointF at, QSize whole, QSize box) const
{
    const QSize size = zoomedSize(whole, box);
    // Scales by the ratio of the rounded sizes rather than by the step's power of two, so points
    // follow the pixels actually shown.
    return QPointF(at.x() * size.width() / whole.width(), at.y() * size.height() / whole.height());
}

QPointF Zoom::fromZoomed(QPointF at, QSize whole, QSize box) const
{
    const QSize size = zoomedSize(whole, box);
    return QPointF(at.x() * whole.width() / size.width(), at.y() * whole.height() / size.height());
}

QString Zoom::ratio(QSize whole, QSize box) const
{
    if (m_fit) {
        const QSize size = zoomedSize(whole, box);
        // The larger of the two ratios, since rounding and the box bound can shrink one side more
        // than the other. It is printed with one decimal, as in 1:3.3.
        const double times = std::max(double(whole.width()) / size.width(), double(whole.height()) / size.height());
        return QStringLiteral("1:%1").arg(times, 0, 'f', 1);
    }
    if (m_step >= 0)
        return QStringLiteral("%1:1").arg(1 << m_step);
    return QStringLiteral("1:%1").arg(1 << -m_step);
}
