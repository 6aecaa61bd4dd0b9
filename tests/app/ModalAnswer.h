#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

// Answers the next modal dialog of type T from inside its own event loop, so a
// test can click a button whose handler waits for the user. answered() tells
// whether it ever appeared; the watch ends with this object.
//
// When the deadline has passed without a T while a modal dialog of another
// kind waits for the user, nothing would ever answer that one: the test
// fails and that dialog is closed, so the click returns and the test ends
// instead of hanging until CTest gives up.
template<typename T>
class ModalAnswer
{
public:
    explicit ModalAnswer(std::function<void(T *)> act, std::chrono::milliseconds deadline = std::chrono::seconds(10))
        : m_deadline(deadline)
    {
        QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this, act] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *dialog = qobject_cast<T *>(modal)) {
                m_timer->stop();
                m_answered = true;
                act(dialog);
            } else if (modal && m_deadline.hasExpired()) {
                m_timer->stop();
                const QByteArray why = QByteArray("no ") + T::staticMetaObject.className() + " came within the deadline; a "
                                       + modal->metaObject()->className() + " waits instead";
                QTest::qFail(why.constData(), __FILE__, __LINE__);
                modal->close();  // a dialog's close is its reject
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
    QDeadlineTimer m_deadline;
    bool m_answered = false;
};
