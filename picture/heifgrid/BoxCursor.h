#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace picture {

// Big-endian reads from a box's bytes, which must outlive the cursor. A read past the end gives zero and
// marks the cursor failed, so a parser checks once after a run of reads
// instead of before each one.
class BoxCursor
{
public:
    explicit BoxCursor(QByteArrayView bytes) : m_bytes(bytes) {}
    explicit BoxCursor(QByteArray &&) = delete;  // it would read freed bytes

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_at >= m_bytes.size(); }
    qsizetype position() const { return m_at; }
    qsizetype left() const { return m_ok ? m_bytes.size() - m_at : 0; }

    quint64 read(int bytes)
    {
        if (bytes < 0 || bytes > 8 || left() < bytes) {
            m_ok = false;
            return 0;
        }
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | quint8(m_bytes[m_at++]);
        return value;
    }
    quint8 u8() { return quint8(read(1)); }
    quint16 u16() { return quint16(read(2)); }
    quint32 u32() { return quint32(read(4)); }
    quint64 u64() { return read(8); }

    QByteArrayView bytes(qsizetype count)
    {
        if (count < 0 || left() < count) {
            m_ok = false;
            return {};
        }
        const QByteArrayView taken = m_bytes.sliced(m_at, count);
        m_at += count;
        return taken;
    }
    QByteArray fourCc() { return bytes(4).toByteArray(); }

    // A zero-terminated text; the terminator is passed over.
    QByteArray text()
    {
        const qsizetype end = m_bytes.indexOf('\0', m_at);
        if (!m_ok || end < 0) {
            m_ok = false;
            return {};
        }
        const QByteArray taken = m_bytes.sliced(m_at, end - m_at).toByteArray();
        m_at = end + 1;
        return taken;
    }

    void fail() { m_ok = false; }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    bool m_ok = true;
};

} // namespace picture
