#pragma once

#include <QPoint>

class QWheelEvent;

// How far a wheel or touchpad moves what a view shows, as a text view
// scrolls: each notch the desktop's lines per notch of 20 pixels, or the
// touchpad's own pixels where the platform gives them. A wheel that turns in
// steps finer than a notch adds up its steps until they make a pixel.
class WheelDistance
{
public:
    // Pixels to move the view: x to the right, y down.
    QPoint take(const QWheelEvent &event);

private:
    QPoint m_rest;  // what did not make a whole pixel yet, in 120ths of a pixel
};
