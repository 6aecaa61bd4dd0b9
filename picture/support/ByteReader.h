#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace picture {

// Reads numbers of either byte order from bytes that must outlive the
// reader. A read past the end gives zero and marks the reader failed, so a
// parser checks once after a run of reads instead of before each one; the
// reads at a given place (u16At, u32At) give zero past the end and move
// nothing, for headers whose later fields count as 0 where a short file lacks
// them.
class ByteReader
{
public:
    enum class Order { BigEndian, LittleEndian };

    explicit ByteReader(QByteArrayView bytes, Order order = Order::BigEndian) : m_bytes(bytes), m_order(order) {}
    explicit ByteReader(QByteArray &&, Order = Order::BigEndian) = delete;  // it would read freed bytes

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
        const quint64 value = number(m_at, bytes);
        m_at += bytes;
        return value;
    }
    quint8 u8() { return quint8(read(1)); }
    quint16 u16() { return quint16(read(2)); }
    quint32 u32() { return quint32(read(4)); }
    quint64 u64() { return read(8); }

    quint64 readAt(qsizetype at, int bytes) const
    {
        return at >= 0 && bytes >= 0 && bytes <= 8 && at <= m_bytes.size() - bytes ? number(at, bytes) : 0;
    }
    quint16 u16At(qsizetype at) const { return quint16(readAt(at, 2)); }
    quint32 u32At(qsizetype at) const { return quint32(readAt(at, 4)); }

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
        const qsizetype end = m_ok ? m_bytes.indexOf('\0', m_at) : -1;
        if (end < 0) {
            m_ok = false;
            return {};
        }
        const QByteArray taken = m_bytes.sliced(m_at, end - m_at).toByteArray();
        m_at = end + 1;
        return taken;
    }

    void fail() { m_ok = false; }

private:
    quint64 number(qsizetype at, int bytes) const
    {
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i) {
            const int from = m_order == Order::BigEndian ? i : bytes - 1 - i;
            value = (value << 8) | quint8(m_bytes[at + from]);
        }
        return value;
    }

    QByteArrayView m_bytes;
    Order m_order;
    qsizetype m_at = 0;
    bool m_ok = true;
};

} // namespace picture
