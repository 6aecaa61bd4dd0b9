#include "WheelDistance.h"

#include <QApplication>
#include <QWheelEvent>

namespace {

constexpr int LinePixels = 20;
// angleDelta's units in one notch of a common wheel.
constexpr int Notch = 120;

} // namespace

QPoint WheelDistance::take(const QWheelEvent &event)
{
    QPoint angle = event.angleDelta();
    QPoint pixels = event.pixelDelta();
    // Shift turns the wheel across, as in text views and browsers. X11 gives
    // Shift+wheel as it is, while Qt itself has already turned Alt+wheel
    // across: only a purely vertical turn is turned here.
    if ((event.modifiers() & Qt::ShiftModifier) && angle.x() == 0 && pixels.x() == 0) {
        angle = angle.transposed();
        pixels = pixels.transposed();
    }
    // A positive delta turns the wheel away from the user, or to the left:
    // the view moves up, or to the left.
    if (!pixels.isNull()) {
        m_rest = QPoint();
        return -pixels;
    }
    m_rest += angle * (QApplication::wheelScrollLines() * LinePixels);
    // Integer division keeps the sign of what is left over.
    const QPoint whole(m_rest.x() / Notch, m_rest.y() / Notch);
    m_rest -= whole * Notch;
    return -whole;
}
