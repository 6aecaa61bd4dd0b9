#pragma once

#include <sched.h>

namespace picture {

// Keeps the calling thread on one processor while it lives. dav1d sizes
// itself by the processors the thread that opens it may use, and with more
// than one it decodes frames in parallel, keeping every coefficient of the
// frame besides the frame (for a 4:4:4 picture as much again as its pixels);
// libheif 1.15 offers no way to set its threads. A still picture is one
// frame, so it loses no parallel work that would matter. The processor is the
// one the thread is on unless another decode holds it, then one no decode
// holds: a thread started by another often begins on its processor, and two
// decodes at once, on the reader and the builder, would otherwise take turns
// on one processor where there are two.
class OneProcessor
{
public:
    OneProcessor();
    ~OneProcessor();
    OneProcessor(const OneProcessor &) = delete;
    OneProcessor &operator=(const OneProcessor &) = delete;

private:
    cpu_set_t m_allowed;
    bool m_saved;
    int m_processor = -1;
};

} // namespace picture
