/*
 * Pins the calling thread to one processor for the object's life; a mutex guards the set of
 * processors its live instances hold, so two at once choose different ones.
 */
#include "OneProcessor.h"

#include <mutex>

namespace picture {

namespace {

// The processors the decodes under way keep to.
struct Held
{
    std::mutex mutex;
    cpu_set_t processors{};
};

Held &heldByDecodes()
{
    static Held held;
    return held;
}

} // namespace

// m_saved says whether the thread's mask could be read; without it nothing is changed or restored.
OneProcessor::OneProcessor() : m_saved(sched_getaffinity(0, sizeof m_allowed, &m_allowed) == 0)
{
    if (!m_saved)
        return;
    Held &held = heldByDecodes();
    const std::lock_guard lock(held.mutex);
    const auto free = [&](int cpu) {
        return cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET(cpu, &m_allowed) && !CPU_ISSET(cpu, &held.processors);
    };
    int chosen = sched_getcpu();
    // The current processor first, then each from 0 up; a -1 from sched_getcpu fails free.
    for (int cpu = 0; cpu < CPU_SETSIZE && !free(chosen); ++cpu)
        chosen = cpu;
    if (!free(chosen))
        return;  // every processor holds a decode: this one goes where the system puts it
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(chosen, &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0) {
        CPU_SET(chosen, &held.processors);
        m_processor = chosen;
    }
}

OneProcessor::~OneProcessor()
{
    if (m_processor >= 0) {
        Held &held = heldByDecodes();
        const std::lock_guard lock(held.mutex);
        // Released only where one was claimed, before the old mask is restored.
        CPU_CLR(m_processor, &held.processors);
    }
    if (m_saved)
        sched_setaffinity(0, sizeof m_allowed, &m_allowed);
}

} // namespace picture
