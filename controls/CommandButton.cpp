/*
 * A push button giving its geometry and pointer moves in twips, converted from Qt's pixels.
 */
#include "CommandButton.h"

#include "Twips.h"

#include <QMouseEvent>

CommandButton::CommandButton(QWidget *parent)
    : QPushButton(parent)
{
    // Without tracking, move events would arrive only while a mouse button is held.
    setMouseTracking(true);
}

float CommandButton::Left() const { return twips::fromPixels(float(x())); }
float CommandButton::Top() const { return twips::fromPixels(float(y())); }
float CommandButton::Width() const { return twips::fromPixels(float(width())); }
float CommandButton::Height() const { return twips::fromPixels(float(height())); }

void CommandButton::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    emit MouseMove(event->buttons(), event->modifiers(), twips::fromPixels(float(at.x())),
                   twips::fromPixels(float(at.y())));
    // Passing the event on keeps the button's own handling.
    QPushButton::mouseMoveEvent(event);
}
