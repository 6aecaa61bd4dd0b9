#pragma once

#include "Picture.h"
#include "WheelDistance.h"

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QKeyCombination>
#include <QPixmap>

#include <vector>

// A framed box whose drawing area can be read and painted pixel by pixel.
//
// The box keeps two layers of its drawing area: what it shows when nothing is
// painted (background and assigned picture), and the same with the painted
// pixels on top, each made only once it differs from what lies beneath.
// Repaints draw from the top one, so paint survives covering or minimising
// the window. Pixels painted inside a handler reach the screen
// without the handler yielding: the box repaints synchronously at most once
// per display frame, and flush() puts the rest on screen.
class PictureBox : public QFrame, public colour::Picture
{
    Q_OBJECT
    Q_PROPERTY(QColor backColor READ backColor WRITE setBackColor)
    Q_PROPERTY(QPixmap picture READ picture WRITE setPicture)

public:
    explicit PictureBox(QWidget *parent = nullptr);

    QColor backColor() const { return m_backColor; }
    void setBackColor(const QColor &colour);

    // The picture shows at the top-left at its own size, clipped; where it is
    // transparent or does not reach, the background shows. Paint is removed.
    QPixmap picture() const { return QPixmap::fromImage(m_picture); }
    void setPicture(const QPixmap &picture);
    void setPicture(const QImage &picture);

    float ScaleWidth() const override;
    float ScaleHeight() const override;
    colour::ColourValue Point(float x, float y) const override;
    void PSet(float x, float y, colour::ColourValue colour) override;

    // Removes all paint: background and picture show again.
    void Cls();

    // Puts every pixel painted so far on screen now.
    void flush();

    // The drawing area as shown, for tests and screenshots.
    QImage image() const;

signals:
    // A press over the drawing area, at the whole pixel painted under the pointer.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, float x, float y);
    // The platform's request for a context menu: a right press, or the menu
    // key while the box has the focus. at is on the screen.
    void ContextMenu(QPoint at);
    // The wheel or a touchpad over the box: how far to move what it shows,
    // in pixels, dx to the right and dy down. The wheel is no press.
    void MouseWheel(int dx, int dy);
    // The wheel turned with Ctrl held over the box, as viewers zoom: steps
    // larger (away from the user) or smaller, about `at` in the drawing area.
    void ZoomWheel(int steps, QPoint at);
    // A key pressed while the box has the focus; the window sees it too.
    void KeyDown(QKeyCombination key);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void syncLayers() const
    {
        if (m_layersFor != size())
            rebuildBase();
    }
    // The pixel's place in the layers, or -1 outside the drawing area.
    qsizetype indexOf(float x, float y) const;
    void rebuildBase() const;
    // The paint layer, else the picture layer, else none: only the background shows.
    std::vector<QRgb> *shownLayer() const;
    // The layer as an image over the same memory, for painting from or into.
    QImage view(std::vector<QRgb> &pixels) const;
    void markDirty(int x, int y);
    QPoint paintedPixelAt(QPointF windowPos) const;

    QColor m_backColor;
    QImage m_picture;
    WheelDistance m_wheel;
    int m_zoomRest = 0;  // a finer wheel's turn short of a step, in its 120ths

    // Both layers are derived from the widget's size, which a hidden widget
    // changes without a resize event, so they are rebuilt on first use after
    // a change. Comparing the widget's size is cheap enough for every pixel;
    // asking for the contents rectangle each time is not.
    mutable QSize m_layersFor;
    mutable QSize m_size;
    mutable std::vector<QRgb> m_base;    // empty when there is no picture
    mutable std::vector<QRgb> m_canvas;  // empty until something is painted

    int m_dirtyLeft = 0, m_dirtyTop = 0, m_dirtyRight = -1, m_dirtyBottom = -1;
    unsigned m_setsSinceClockCheck = 0;
    qint64 m_lastFlush = 0;
};
