#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

// Answers the next modal dialog of type T from inside its own event loop, so a
// test can click a button whose handler waits for the user. answered() tells
// whether it ever appeared; the watch ends with this object.
//
// A T that has not come by the deadline fails the test, and a modal dialog
// of another kind that stands in its way is rejected, so that the click
// returns and the test ends instead of hanging until CTest gives up.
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
            } else if (m_deadline.hasExpired()) {
                m_timer->stop();
                const QByteArray why = QByteArray("no ") + T::staticMetaObject.className() + " came within the deadline";
                QTest::qFail(why.constData(), __FILE__, __LINE__);
                if (auto *other = qobject_cast<QDialog *>(modal))
                    other->reject();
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
