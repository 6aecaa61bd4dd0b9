#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

// Ends the process once the watched window has painted for the first time.
// The exit is queued rather than immediate so the children painted in the
// same pass, and the flush to the screen that follows them, still happen:
// the measured process covers everything a person would see first.
class FirstPaintExit : public QObject
{
public:
    explicit FirstPaintExit(QWidget *window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};
