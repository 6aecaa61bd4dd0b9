#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

// Answers the next modal dialog of type T from inside its own event loop, so a
// test can click a button whose handler waits for the user. answered() tells
// whether it ever appeared; the watch ends with this object.
template<typename T>
class ModalAnswer
{
public:
    explicit ModalAnswer(std::function<void(T *)> act)
    {
        QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this, act] {
            if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
                m_timer->stop();
                m_answered = true;
                act(dialog);
            }
        });
        m_timer->start(5);
    }

    // The watch refers to this very object, so it stays where it was made.
    ModalAnswer(const ModalAnswer &) = delete;
    ModalAnswer &operator=(const ModalAnswer &) = delete;

    bool answered() const { return m_answered; }

private:
    std::unique_ptr<QTimer> m_timer = std::make_unique<QTimer>();
    bool m_answered = false;
};
