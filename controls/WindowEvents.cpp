#include "WindowEvents.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QWidget>

WindowEvents::WindowEvents(QWidget *window)
    : QObject(window)
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

bool WindowEvents::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        emit KeyDown(static_cast<QKeyEvent *>(event)->keyCombination());
        return false;
    // Anything may be dropped: what is no picture gets a message saying so,
    // rather than a drop that silently does nothing.
    case QEvent::DragEnter:
    case QEvent::DragMove:
        static_cast<QDropEvent *>(event)->acceptProposedAction();
        return true;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        drop->acceptProposedAction();
        // The data lives only as long as the drop.
        const TransferredPicture data = TransferredPicture::read(
            drop->mimeData(), QCoreApplication::translate("TransferredPicture", "the dropped data"));
        QMetaObject::invokeMethod(this, [this, data] { emit DragDrop(data); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
