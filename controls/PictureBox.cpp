#include "PictureBox.h"

#include "ControlAccessibility.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// A display frame: painting more often than this shows nothing new.
constexpr qint64 FrameMs = 16;
// Reading the clock on every pixel would cost more than the painting.
constexpr unsigned SetsPerClockCheck = 512;

qint64 frameClock()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

QRgb toQRgb(colour::ColourValue c)
{
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

colour::ColourValue fromQRgb(QRgb c)
{
    return colour::colourValue(qRed(c), qGreen(c), qBlue(c));
}

} // namespace

PictureBox::PictureBox(QWidget *parent)
    : QFrame(parent)
    , m_backColor(palette().color(QPalette::Button))
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setFocusPolicy(Qt::StrongFocus);
    ControlAccessibility::install();
}

void PictureBox::setBackColor(const QColor &colour)
{
    m_backColor = colour;
    m_layersFor = QSize();
    update();
}

void PictureBox::setPicture(const QPixmap &picture)
{
    setPicture(picture.toImage());
}

void PictureBox::setPicture(const QImage &picture)
{
    m_picture = picture;
    m_layersFor = QSize();
    update();
}

float PictureBox::ScaleWidth() const
{
    return float(contentsRect().width());
}

float PictureBox::ScaleHeight() const
{
    return float(contentsRect().height());
}

colour::ColourValue PictureBox::Point(float x, float y) const
{
    const qsizetype at = indexOf(x, y);
    const std::vector<QRgb> *shown = shownLayer();
    // Outside the drawing area nothing is shown: report the background.
    if (at < 0 || !shown)
        return fromQRgb(m_backColor.rgb());
    return fromQRgb((*shown)[size_t(at)]);
}

void PictureBox::PSet(float x, float y, colour::ColourValue colour)
{
    const qsizetype at = indexOf(x, y);
    if (at < 0)
        return;
    if (m_canvas.empty()) [[unlikely]]
        m_canvas = m_base.empty() ? std::vector<QRgb>(size_t(m_size.width()) * m_size.height(), m_backColor.rgb())
                                  : m_base;
    m_canvas[size_t(at)] = toQRgb(colour);
    markDirty(int(x), int(y));
    if (++m_setsSinceClockCheck >= SetsPerClockCheck) {
        m_setsSinceClockCheck = 0;
        if (frameClock() - m_lastFlush >= FrameMs)
            flush();
    }
}

void PictureBox::Cls()
{
    syncLayers();
    // Returns the paint's memory, not only its pixels.
    m_canvas = std::vector<QRgb>();
    update();
}

void PictureBox::flush()
{
    if (m_dirtyRight < m_dirtyLeft)
        return;
    const QRect dirty(QPoint(m_dirtyLeft, m_dirtyTop), QPoint(m_dirtyRight, m_dirtyBottom));
    m_dirtyRight = -1;
    m_lastFlush = frameClock();
    repaint(dirty.translated(contentsRect().topLeft()));
}

QImage PictureBox::image() const
{
    syncLayers();
    if (std::vector<QRgb> *shown = shownLayer())
        return view(*shown).copy();
    QImage background(m_size, QImage::Format_RGB32);
    background.fill(m_backColor);
    return background;
}

bool PictureBox::event(QEvent *event)
{
    // A new frame width moves the drawing area without resizing the widget.
    if (event->type() == QEvent::ContentsRectChange)
        m_layersFor = QSize();
    return QFrame::event(event);
}

void PictureBox::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    syncLayers();
    QPainter painter(this);
    // No smoothing: every logical pixel covers whole device pixels at any scale.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (std::vector<QRgb> *shown = shownLayer())
        painter.drawImage(contentsRect().topLeft(), view(*shown));
    else
        painter.fillRect(QRect(contentsRect().topLeft(), m_size), QColor(m_backColor.rgb()));
}

void PictureBox::mousePressEvent(QMouseEvent *event)
{
    const QPoint pixel = paintedPixelAt(event->scenePosition());
    if (QRect(QPoint(0, 0), contentsRect().size()).contains(pixel))
        emit MouseDown(event->button(), event->modifiers(), float(pixel.x()), float(pixel.y()));
    QFrame::mousePressEvent(event);
}

void PictureBox::contextMenuEvent(QContextMenuEvent *event)
{
    emit ContextMenu(event->globalPos());
}

void PictureBox::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // One step a notch; a finer wheel or a touchpad adds up to notches.
        constexpr int Notch = 120;
        m_zoomRest += event->angleDelta().y();
        const int steps = m_zoomRest / Notch;
        m_zoomRest -= steps * Notch;
        if (steps != 0)
            emit ZoomWheel(steps, paintedPixelAt(QPointF(mapTo(window(), QPoint(0, 0))) + event->position()));
        return;
    }
    const QPoint move = m_wheel.take(*event);
    if (!move.isNull())
        emit MouseWheel(move.x(), move.y());
}

void PictureBox::keyPressEvent(QKeyEvent *event)
{
    emit KeyDown(event->keyCombination());
    QFrame::keyPressEvent(event);
}

// Runs for every pixel read or painted, so it avoids anything costly: the
// float comparisons also turn away NaN and values no int can hold, after
// which truncation is the pixel's floor.
qsizetype PictureBox::indexOf(float x, float y) const
{
    syncLayers();
    if (!(x >= 0.0f && y >= 0.0f && x < float(m_size.width()) && y < float(m_size.height())))
        return -1;
    return qsizetype(int(y)) * m_size.width() + int(x);
}

// Six boxes, most of them blank until used, would otherwise hold two full
// layers each from the first paint on; a layer that would only repeat the one
// beneath it (or the plain background) is not allocated.
void PictureBox::rebuildBase() const
{
    m_layersFor = size();
    m_size = contentsRect().size();
    m_canvas = std::vector<QRgb>();
    m_base = std::vector<QRgb>();
    if (m_picture.isNull())
        return;
    m_base.resize(size_t(m_size.width()) * m_size.height());
    QImage base = view(m_base);
    base.fill(m_backColor);
    QPainter painter(&base);
    painter.drawImage(0, 0, m_picture);
}

std::vector<QRgb> *PictureBox::shownLayer() const
{
    if (!m_canvas.empty())
        return &m_canvas;
    return m_base.empty() ? nullptr : &m_base;
}

QImage PictureBox::view(std::vector<QRgb> &pixels) const
{
    return QImage(reinterpret_cast<uchar *>(pixels.data()), m_size.width(), m_size.height(),
                  m_size.width() * int(sizeof(QRgb)), QImage::Format_RGB32);
}

void PictureBox::markDirty(int x, int y)
{
    if (m_dirtyRight < m_dirtyLeft) [[unlikely]] {
        m_dirtyLeft = m_dirtyRight = x;
        m_dirtyTop = m_dirtyBottom = y;
        update();
        return;
    }
    m_dirtyLeft = std::min(m_dirtyLeft, x);
    m_dirtyRight = std::max(m_dirtyRight, x);
    m_dirtyTop = std::min(m_dirtyTop, y);
    m_dirtyBottom = std::max(m_dirtyBottom, y);
}

// Qt hands widgets pointer positions rounded to whole logical pixels, which at
// a fractional or doubled scale can name the pixel beside the one painted under
// the pointer. The window-relative position keeps the device pixel; map it back
// the way drawImage covered device pixels: logical pixel X spans
// qRound(X * dpr) up to qRound((X + 1) * dpr).
QPoint PictureBox::paintedPixelAt(QPointF windowPos) const
{
    const qreal dpr = devicePixelRatioF();
    const QPoint origin = mapTo(window(), contentsRect().topLeft());
    const auto logical = [dpr](qreal pos) {
        const int device = int(std::floor(pos * dpr + 1e-6));
        int x = int(std::floor(device / dpr));
        while (qRound((x + 1) * dpr) <= device)
            ++x;
        while (x > 0 && qRound(x * dpr) > device)
            --x;
        return x;
    };
    return QPoint(logical(windowPos.x()) - origin.x(), logical(windowPos.y()) - origin.y());
}
