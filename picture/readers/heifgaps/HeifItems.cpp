/*
 * Reads a HEIF or AVIF file's ftyp and meta boxes into lists of items, properties and references,
 * each list capped by fixed limits. read() finds the top-level boxes, then readMeta walks the meta
 * box's children with forEachBox and hands each one to its reader. itemFor lets iinf, iloc and
 * ipma name an item in any order: it creates the item on first mention and indexes it by id in
 * m_index. Associations are read last because they name properties by their place in the list that
 * ipco fills. Afterwards the accessors look up items, properties and references, and data()
 * gathers an item's extents from the file or from the idat copy.
 */
#include "HeifItems.h"

#include "ByteReader.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <limits>

namespace picture {
namespace {

// Far beyond what a camera writes (a 12-megapixel grid lists about a hundred
// items in a few KiB), small enough that the lists stay a few MiB.
constexpr qint64 MetaLimit = 4 * 1024 * 1024;
// ItemLimit caps items, references, properties and the ipma boxes collected, ExtentLimit caps the
// extents of one item, and TopLevelBoxLimit caps how many top-level boxes are walked.
constexpr qsizetype ItemLimit = 8192;
constexpr qsizetype ExtentLimit = 64;
constexpr int TopLevelBoxLimit = 1024;

// Calls `take(type, body, whole)` for each box in `bytes`; false where a
// box runs past the end or `take` gives up.
template<typename Take>
bool forEachBox(QByteArrayView bytes, Take take)
{
    ByteReader cursor(bytes);
    while (!cursor.atEnd()) {
        const qsizetype start = cursor.position();
        // A size of 1 means a 64-bit size follows the type, which makes the header 16 bytes; a
        // size of 0 means the box runs to the end of `bytes`. For example, a size of 24 with an
        // 8-byte header leaves a 16-byte body.
        quint64 size = cursor.u32();
        const QByteArray type = cursor.fourCc();
        if (size == 1)
            size = cursor.u64();
        else if (size == 0)
            size = quint64(bytes.size() - start);
        const qsizetype header = cursor.position() - start;
        // Refuses a size smaller than the box's own header, which would leave no body to slice,
        // and a size reaching past the end of `bytes`.
        if (!cursor.ok() || size < quint64(header) || size > quint64(bytes.size() - start))
            return false;
        const QByteArrayView whole = bytes.sliced(start, qsizetype(size));
        if (!take(type, whole.sliced(header), whole))
            return false;
        // Skips the body so the cursor stands at the next box's size field.
        cursor.bytes(qsizetype(size) - header);
    }
    return true;
}

} // namespace

bool HeifItems::read(QIODevice &file)
{
    // Boxes are taken in file order, so ftyp must come before meta: meta is judged at once and
    // needs the kept ftyp. A file with no meta box gives false.
    for (const Box &box : topLevelBoxes(file)) {
        if (box.type != "ftyp" && box.type != "meta")
            continue;
        // MetaLimit bounds the bytes read into memory for either box.
        if (box.size > MetaLimit || !file.seek(box.at))
            return false;
        const QByteArray whole = file.read(box.size);
        if (whole.size() != box.size)
            return false;
        if (box.type == "ftyp")
            m_fileType = whole;
        else
            return !m_fileType.isEmpty() && readMeta(whole.sliced(box.header));
    }
    return false;
}

QList<HeifItems::Box> HeifItems::topLevelBoxes(QIODevice &file, bool *runsPastEnd)
{
    QList<Box> boxes;
    bool pastEnd = false;
    const qint64 fileSize = file.size();
    qint64 at = 0;
    // Reads at most a 16-byte head for each box, which is enough for the size, the type and a
    // 64-bit size, and moves on by the box's size without reading its body.
    while (boxes.size() < TopLevelBoxLimit && at < fileSize) {
        if (!file.seek(at)) {
            pastEnd = true;
            break;
        }
        const QByteArray head = file.read(16);
        ByteReader cursor(head);
        quint64 size = cursor.u32();
        const QByteArray type = cursor.fourCc();
        if (size == 1)
            size = cursor.u64();
        else if (size == 0)
            size = quint64(fileSize - at);  // the last box, up to the end
        // A head cut short by the end of the file, or a box claiming more bytes than remain, ends
        // the walk as running past the end.
        if (!cursor.ok() || size > quint64(fileSize - at)) {
            pastEnd = true;
            break;
        }
        // A size smaller than the header ends the walk without counting as running past the end.
        if (size < quint64(cursor.position()))
            break;
        boxes.append({type, at, qint64(size), cursor.position()});
        at += qint64(size);
    }
    if (runsPastEnd)
        *runsPastEnd = pastEnd;
    return boxes;
}

bool HeifItems::readMeta(const QByteArray &meta)
{
    // The meta box is a full box, so its first 4 bytes, version and flags, are skipped before its
    // children.
    ByteReader version(meta);
    version.u32();
    if (!version.ok())
        return false;
    bool items = false, locations = false, properties = false;
    // Some writers (cavif) give each item an ipma box of its own.
    QList<QByteArrayView> associations;
    const bool read = forEachBox(QByteArrayView(meta).sliced(4), [&](const QByteArray &type, QByteArrayView body,
                                                                      QByteArrayView whole) {
        if (type == "hdlr") {
            m_handler = whole.toByteArray();
        } else if (type == "pitm") {
            ByteReader cursor(body);
            // A pitm of version 0 names the primary by a 16-bit id and later versions by a 32-bit
            // id; the 3 flag bytes are skipped first.
            m_primary = cursor.u8() == 0 ? (cursor.read(3), cursor.u16()) : (cursor.read(3), cursor.u32());
            return cursor.ok();
        } else if (type == "iinf") {
            items = true;
            return readItemInfo(body);
        } else if (type == "iloc") {
            locations = true;
            return readLocations(body);
        } else if (type == "iref") {
            return readReferences(body);
        } else if (type == "idat") {
            m_itemData = body.toByteArray();
        } else if (type == "iprp") {
            properties = true;
            // Associations name properties by index, so the list comes first.
            return forEachBox(body, [&](const QByteArray &type, QByteArrayView body, QByteArrayView) {
                if (type == "ipco")
                    return readProperties(body);
                // The ipma bodies are collected rather than read, so an ipma placed before ipco
                // still finds the full list; boxes beyond ItemLimit are dropped without failing.
                if (type == "ipma" && associations.size() < ItemLimit)
                    associations.append(body);
                return true;
            });
        }
        return true;
    });
    // Success needs iinf, iloc and iprp all present, a nonzero primary id and a handler box, and
    // then every collected ipma read without fault.
    return read && items && locations && properties && m_primary != 0 && !m_handler.isEmpty()
        && std::all_of(associations.cbegin(), associations.cend(),
                       [&](QByteArrayView each) { return readAssociations(each); });
}

HeifItems::Item &HeifItems::itemFor(quint32 id)
{
    // An id seen before returns its existing entry, so a later box adds to what an earlier one
    // set; a new id appends an entry and records its index.
    const auto found = m_index.constFind(id);
    if (found != m_index.constEnd())
        return m_items[*found];
    m_index.insert(id, m_items.size());
    Item &item = m_items.emplace_back();
    item.id = id;
    return item;
}

bool HeifItems::readItemInfo(QByteArrayView body)
{
    ByteReader cursor(body);
    // The entry count is 16 bits in version 0 and 32 bits in later versions.
    const quint32 count = cursor.u8() == 0 ? (cursor.read(3), cursor.u16()) : (cursor.read(3), cursor.u32());
    if (!cursor.ok() || count > quint32(ItemLimit))
        return false;
    quint32 seen = 0;
    const bool read = forEachBox(body.sliced(cursor.position()), [&](const QByteArray &type, QByteArrayView body,
                                                                       QByteArrayView) {
        if (type != "infe")
            return true;
        ByteReader entry(body);
        const quint8 version = entry.u8();
        entry.read(3);
        // Versions before 2 name no item type: nothing this program decodes.
        if (version < 2)
            return entry.ok();
        // Version 2 entries carry a 16-bit id, and version 3 and later a 32-bit one.
        const quint32 id = version == 2 ? entry.u16() : entry.u32();
        entry.u16();  // protection
        const QByteArray itemType = entry.fourCc();
        // ItemLimit is checked against the list's size, so once the list is full even an id
        // already listed is refused.
        if (!entry.ok() || m_items.size() >= ItemLimit)
            return false;
        itemFor(id).type = itemType;
        ++seen;
        return true;
    });
    // Only entries of version 2 and later are counted, and they may not outnumber the count the
    // box declares.
    return read && seen <= count;
}

bool HeifItems::readLocations(QByteArrayView body)
{
    ByteReader cursor(body);
    const quint8 version = cursor.u8();
    cursor.read(3);
    const quint8 sizes = cursor.u8();
    const quint8 moreSizes = cursor.u8();
    // Each field width is one nibble. For example, 0x44 followed by 0x40 gives 4-byte offsets and
    // lengths and a 4-byte base; the low nibble of the second byte is an index width only from
    // version 1.
    const int offsetSize = sizes >> 4, lengthSize = sizes & 15, baseSize = moreSizes >> 4;
    const int indexSize = version >= 1 ? (moreSizes & 15) : 0;
    const auto valid = [](int size) { return size == 0 || size == 4 || size == 8; };
    // Only widths of 0, 4 or 8 bytes and versions up to 2 are accepted.
    if (version > 2 || !valid(offsetSize) || !valid(lengthSize) || !valid(baseSize) || !valid(indexSize))
        return false;
    const quint32 count = version < 2 ? cursor.u16() : cursor.u32();
    if (!cursor.ok() || count > quint32(ItemLimit))
        return false;
    for (quint32 i = 0; i < count; ++i) {
        const quint32 id = version < 2 ? cursor.u16() : cursor.u32();
        // From version 1 the construction method is the low 4 bits of a 16-bit field; version 0
        // means method 0, data at file offsets.
        const int method = version >= 1 ? (cursor.u16() & 15) : 0;
        const quint16 dataReference = cursor.u16();
        const quint64 base = cursor.read(baseSize);
        const quint16 extents = cursor.u16();
        if (!cursor.ok() || extents > ExtentLimit || m_items.size() >= ItemLimit)
            return false;
        Item &item = itemFor(id);
        // Data in other files, or built from other items, is not read here.
        const bool readable = dataReference == 0 && (method == 0 || method == 1);
        item.inMeta = method == 1;
        // A later iloc entry for the same id replaces its extents. An unreadable item keeps none,
        // so data() later gives empty for it.
        item.extents.clear();
        for (int e = 0; e < extents; ++e) {
            // Every extent is read even for an unreadable item, which keeps the cursor aligned for
            // the next entry.
            cursor.read(indexSize);
            const quint64 offset = cursor.read(offsetSize);
            const quint64 length = cursor.read(lengthSize);
            // Refuses an offset whose sum with the base would wrap past 64 bits.
            if (base > std::numeric_limits<quint64>::max() - offset)
                return false;
            if (readable)
                item.extents.append({base + offset, length});
        }
    }
    return cursor.ok();
}

bool HeifItems::readReferences(QByteArrayView body)
{
    ByteReader cursor(body);
    const quint8 version = cursor.u8();
    cursor.read(3);
    if (!cursor.ok() || version > 1)
        return false;
    // iref version 0 uses 16-bit ids and version 1 uses 32-bit ids; each child box's type is the
    // reference type, for example dimg or auxl.
    const int idSize = version == 0 ? 2 : 4;
    return forEachBox(body.sliced(4), [&](const QByteArray &type, QByteArrayView body, QByteArrayView) {
        ByteReader entry(body);
        Reference reference{type, quint32(entry.read(idSize)), {}};
        const quint16 count = entry.u16();
        // Checks that `count` ids fit before the loop runs: with 2-byte ids, a count of 4 needs 8
        // bytes left.
        if (!entry.ok() || entry.left() < qsizetype(count) * idSize || m_references.size() >= ItemLimit)
            return false;
        for (int i = 0; i < count; ++i)
            reference.to.append(quint32(entry.read(idSize)));
        m_references.append(std::move(reference));
        return true;
    });
}

bool HeifItems::readProperties(QByteArrayView body)
{
    // Only one ipco is taken; a second one fails the read.
    if (!m_properties.isEmpty())
        return false;
    // A box written with a size of 0 or with a 64-bit size fails here, since its 32-bit size field
    // then differs from its length.
    return forEachBox(body, [&](const QByteArray &, QByteArrayView, QByteArrayView whole) {
        if (m_properties.size() >= ItemLimit)
            return false;
        // Kept with an ordinary 32-bit size, as the small files built from them need.
        if (quint32(whole.size()) != ByteReader(whole).u32At(0))
            return false;
        m_properties.append(whole.toByteArray());
        return true;
    });
}

bool HeifItems::readAssociations(QByteArrayView body)
{
    ByteReader cursor(body);
    // Version 0 names items by 16-bit ids and later versions by 32-bit ids; flag bit 0 widens each
    // association from 8 to 16 bits.
    const quint8 version = cursor.u8();
    const quint32 flags = cursor.read(3);
    const quint32 count = cursor.u32();
    if (!cursor.ok() || count > quint32(ItemLimit))
        return false;
    for (quint32 i = 0; i < count; ++i) {
        const quint32 id = version < 1 ? cursor.u16() : cursor.u32();
        const quint8 associations = cursor.u8();
        if (!cursor.ok() || m_items.size() >= ItemLimit)
            return false;
        Item &item = itemFor(id);
        const bool wide = flags & 1;
        for (int a = 0; a < associations; ++a) {
            const quint16 value = wide ? cursor.u16() : cursor.u8();
            // The top bit marks the property essential, and the rest is a 1-based index into the
            // ipco list. For example, byte 0x83 is essential property 3, stored as index 2; an
            // index equal to the list's size names its last box.
            const int index = value & (wide ? 0x7fff : 0x7f);
            if (!cursor.ok() || index > m_properties.size())
                return false;
            if (index == 0)
                continue;  // no property
            item.properties.append(index - 1);
            item.essential.append(value & (wide ? 0x8000 : 0x80));
        }
    }
    return cursor.ok();
}

const HeifItems::Item *HeifItems::item(quint32 id) const
{
    const auto found = m_index.constFind(id);
    return found == m_index.constEnd() ? nullptr : &m_items[*found];
}

QByteArray HeifItems::property(const Item &item, const char *type) const
{
    // Searches in association order, so the first associated property of that type wins.
    for (const int index : item.properties) {
        if (boxType(m_properties[index]) == type)
            return m_properties[index];
    }
    return {};
}

QList<quint32> HeifItems::references(const char *type, quint32 from) const
{
    // Only the first reference of that type from the item counts; a second box of the same type
    // from it is not merged.
    for (const Reference &reference : m_references) {
        if (reference.from == from && reference.type == type)
            return reference.to;
    }
    return {};
}

QList<quint32> HeifItems::referrers(const char *type, quint32 to) const
{
    QList<quint32> from;
    for (const Reference &reference : m_references) {
        if (reference.type == type && reference.to.contains(to))
            from.append(reference.from);
    }
    return from;
}

const HeifItems::Item *HeifItems::alphaOf(quint32 id) const
{
    // An auxiliary item counts as alpha only when its auxC, after 4 bytes of version and flags,
    // names one of the two alpha URNs; other auxiliary kinds are passed over.
    for (const quint32 each : referrers("auxl", id)) {
        const Item *auxiliary = item(each);
        if (!auxiliary)
            continue;
        const QByteArray kind = boxBody(property(*auxiliary, "auxC"));
        ByteReader cursor(kind);
        cursor.u32();
        const QByteArray urn = cursor.text();
        if (cursor.ok() && (urn == "urn:mpeg:hevc:2015:auxid:1" || urn == "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha"))
            return auxiliary;
    }
    return nullptr;
}

QByteArray HeifItems::data(QIODevice &file, const Item &item, qint64 limit, bool *cutShort) const
{
    if (cutShort)
        *cutShort = false;
    // Extents address the idat copy when the item's data lies in the meta box, and the file
    // otherwise.
    const quint64 available = item.inMeta ? quint64(m_itemData.size()) : quint64(file.size());
    quint64 total = 0;
    for (const Extent &extent : item.extents) {
        // A length of 0 stands for all the rest.
        const quint64 length = extent.length ? extent.length : available - std::min(extent.offset, available);
        if (extent.offset > available || length > available - extent.offset) {
            // Only data outside the meta box counts as cut short; an extent beyond idat is treated
            // as damage.
            if (cutShort)
                *cutShort = !item.inMeta;
            return {};
        }
        total += length;
        // All sizes are checked before anything is allocated; going over the limit gives empty
        // data without setting `cutShort`.
        if (total > quint64(limit))
            return {};
    }
    // An item with no extents, for example one whose data iloc does not place in this file or in
    // idat, gives empty data.
    if (item.extents.isEmpty())
        return {};
    // Every extent was checked above, so the buffer is sized once and each extent is copied or
    // read into place in order.
    QByteArray data(qsizetype(total), Qt::Uninitialized);
    char *at = data.data();
    for (const Extent &extent : item.extents) {
        const qint64 length = qint64(extent.length ? extent.length : available - extent.offset);
        if (item.inMeta)
            memcpy(at, m_itemData.constData() + extent.offset, size_t(length));
        else if (!file.seek(qint64(extent.offset)) || file.read(at, length) != length)
            return {};
        at += length;
    }
    return data;
}

} // namespace picture
