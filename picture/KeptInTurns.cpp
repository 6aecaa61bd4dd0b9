/*
 * Region reads and background decode steps take turns on one mutex, and a waiting read goes before
 * complete()'s next step.
 */
#include "KeptInTurns.h"

namespace picture {

QString KeptInTurns::read(StoredPicture &out)
{
    ++m_waiting;
    std::unique_lock lock(m_mutex);
    --m_waiting;
    QString failure = readRegion(out);
    lock.unlock();
    // Wakes complete(), which waits until no read is counted waiting.
    m_turn.notify_one();
    return failure;
}

void KeptInTurns::complete(const std::atomic<bool> *stop)
{
    for (;;) {
        std::unique_lock lock(m_mutex);
        m_turn.wait(lock, [this] { return m_waiting == 0; });
        if ((stop && stop->load(std::memory_order_relaxed)) || !step(stop))
            return;
    }
}

} // namespace picture
