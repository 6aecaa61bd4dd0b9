#pragma once

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QSocketNotifier;

// One thread that runs tasks one at a time, in the order given, and hands
// each task's result back to the thread that made the worker (the window's),
// where it is called from the event loop. Tasks and results pass through a
// plain mutex, and the event loop is woken through an eventfd, so that no
// data crosses threads any other way. A task that is no longer wanted is
// stopped by its owner's own flag: the worker knows nothing of what it runs.
class Worker : public QObject
{
    Q_OBJECT

public:
    // What a task hands back: called on the window's thread, once.
    using Result = std::function<void()>;
    using Task = std::function<Result()>;

    // A worker in the background runs at a low priority: what it does gives
    // way to the window and to the work someone waits for.
    enum class Priority { Foreground, Background };

    explicit Worker(Priority priority, QObject *parent = nullptr);
    // Waits for the task under way, which its owner has stopped first, and
    // drops the tasks not yet begun and the results not yet called.
    ~Worker() override;
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    void start(Task task);

private:
    void run(std::stop_token stop, Priority priority);
    void deliver();

    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::deque<Task> m_tasks;
    std::vector<Result> m_results;
    int m_eventFd = -1;
    QSocketNotifier *m_notifier = nullptr;
    std::jthread m_thread;  // last: it starts once the rest is there, and ends first
};
