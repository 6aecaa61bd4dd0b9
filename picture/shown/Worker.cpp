/*
 * Runs tasks on one thread and hands their results back to the thread that made the worker. run()
 * pops a task under the mutex, runs it without the lock, queues its result and writes to the
 * eventfd. The notifier then calls deliver() from the event loop, which calls every pending
 * result.
 */
#include "Worker.h"

#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

Worker::Worker(Priority priority, QObject *parent)
    : QObject(parent)
    , m_eventFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    // Without the eventfd no result could be delivered, so the program ends.
    if (m_eventFd < 0)
        qFatal("cannot make an eventfd for the picture worker");
    m_notifier = new QSocketNotifier(m_eventFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &Worker::deliver);
    m_thread = std::jthread([this, priority](std::stop_token stop) { run(stop, priority); });
}

Worker::~Worker()
{
    // The thread is joined before the notifier and the eventfd go, so run() never writes to a
    // closed descriptor.
    m_thread.request_stop();
    m_thread.join();
    {
        const std::lock_guard lock(m_mutex);
        m_tasks.clear();
    }
    delete m_notifier;
    close(m_eventFd);
}

void Worker::start(Task task)
{
    {
        const std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void Worker::run(std::stop_token stop, Priority priority)
{
    // Linux gives each thread a niceness of its own.
    if (priority == Priority::Background)
        setpriority(PRIO_PROCESS, gettid(), 10);
    for (;;) {
        Task task;
        {
            std::unique_lock lock(m_mutex);
            // The wait returns false, ending the thread, only once a stop is asked and no task is
            // queued.
            if (!m_wake.wait(lock, stop, [this] { return !m_tasks.empty(); }))
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        Result result = task();
        // The task's own data goes with it, here, so that what it held is
        // given back before the next task begins.
        task = nullptr;
        {
            const std::lock_guard lock(m_mutex);
            m_results.push_back(std::move(result));
        }
        // The eventfd adds writes into one counter, so several results may come to a single
        // deliver(), which takes them all.
        const eventfd_t one = 1;
        (void)!write(m_eventFd, &one, sizeof one);
    }
}

void Worker::deliver()
{
    eventfd_t count;
    (void)!read(m_eventFd, &count, sizeof count);
    std::vector<Result> results;
    {
        const std::lock_guard lock(m_mutex);
        // Results are called after the lock is let go, so a result that starts a new task does not
        // block on the mutex.
        results.swap(m_results);
    }
    for (Result &result : results)
        result();
}
