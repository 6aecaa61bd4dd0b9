#pragma once

#include <QFile>

#include <atomic>

namespace picture {

// A file whose reads fail once `stop` is set: every reader pulls its bytes
// through the file as it decodes, so a read nobody waits for any more ends
// at its next read, with no reader asking for it.
class StoppableFile : public QFile
{
public:
    StoppableFile(const QString &path, const std::atomic<bool> *stop) : QFile(path), m_stop(stop) {}

    bool stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    const std::atomic<bool> *m_stop;
};

} // namespace picture
