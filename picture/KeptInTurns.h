#pragma once

#include "KeptDecode.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace picture {

// A decode the open left part-way, which goes on in turns: complete() takes
// it a step at a time in the reading thread, and a move takes it between two
// steps to decode what its region needs first. A move thus waits at most for
// the step under way, and the rest is decoded once, not read again.
class KeptInTurns : public KeptDecode
{
public:
    QString read(StoredPicture &out) final;
    void complete(const std::atomic<bool> *stop) final;
    qint64 bytes() const final { return m_bytes; }
    bool complete() const final { return m_complete; }

protected:
    // Both run with the decode to themselves.
    // Fills `out` as read() does, decoding first what its region needs.
    virtual QString readRegion(StoredPicture &out) = 0;
    // Decodes a step of what is left; false once nothing is left to do
    // (all decoded, the decode failed, or `stop` set).
    virtual bool step(const std::atomic<bool> *stop) = 0;

    void addBytes(qint64 bytes) { m_bytes += bytes; }
    void setComplete() { m_complete = true; }

private:
    std::mutex m_mutex;
    std::condition_variable m_turn;
    // Moves waiting for the mutex: the mutex alone would go back to
    // complete() before them.
    std::atomic<int> m_waiting = 0;
    std::atomic<qint64> m_bytes = 0;
    std::atomic<bool> m_complete = false;
};

} // namespace picture
