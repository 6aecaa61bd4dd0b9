#pragma once

#include <QByteArray>
#include <QIODevice>

namespace picture {

// A file's bytes one at a time, read from it 64 KiB at a go: run-length and
// text formats take a byte at a time, and QIODevice would answer each with
// calls of its own.
class ChunkedBytes
{
public:
    explicit ChunkedBytes(QIODevice &file) : m_file(file) {}

    // The next byte, or -1 at the end of the file.
    int next()
    {
        if (m_at == m_chunk.size()) {
            m_chunk = m_file.read(64 * 1024);
            m_at = 0;
            if (m_chunk.isEmpty())
                return -1;
        }
        return quint8(m_chunk[m_at++]);
    }
    // Where the next byte lies in the file.
    qint64 position() const { return m_file.pos() - (m_chunk.size() - m_at); }

private:
    QIODevice &m_file;
    QByteArray m_chunk;
    qsizetype m_at = 0;
};

} // namespace picture
