#pragma once

#include <QPushButton>

// A push button that reports its place in twips and every pointer move over
// it, pressed or not, in twips from its own top-left corner.
class CommandButton : public QPushButton
{
    Q_OBJECT

public:
    explicit CommandButton(QWidget *parent = nullptr);

    float Left() const;
    float Top() const;
    float Width() const;
    float Height() const;

signals:
    void MouseMove(Qt::MouseButtons button, Qt::KeyboardModifiers shift, float x, float y);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
};
