#pragma once

#include "TransferredPicture.h"

#include <QKeyCombination>
#include <QObject>

class QWidget;

// The window's own events that its handlers take: keys that no control
// used, and drops anywhere on the window.
class WindowEvents : public QObject
{
    Q_OBJECT

public:
    explicit WindowEvents(QWidget *window);

signals:
    void KeyDown(QKeyCombination key);
    // Comes once the drop is over, so that the program that dragged is not
    // kept waiting while a message about the drop waits for the user.
    void DragDrop(const TransferredPicture &data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
