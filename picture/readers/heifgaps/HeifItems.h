#pragma once

#include "HeifPrimary.h"

#include <QByteArray>
#include <QHash>
#include <QList>

class QIODevice;

namespace picture {

// The items of a HEIF or AVIF file as its meta box lists them: what each is,
// where its data lies, its properties and what it refers to. Read by the
// program itself because libheif 1.15 hands out top-level pictures only, and
// the tiles of a grid are what the shown part needs.
class HeifItems
{
public:
    struct Extent
    {
        quint64 offset = 0;  // in the file, or in the meta box's idat
        quint64 length = 0;
    };

    struct Item
    {
        quint32 id = 0;
        QByteArray type;        // "hvc1", "av01", "grid", ...
        bool inMeta = false;    // the data lies in the meta box's idat
        QList<Extent> extents;
        QList<int> properties;  // indices into properties()
        QList<bool> essential;  // one for each of them
    };

    // Reads the file's ftyp and meta boxes; false where they are missing,
    // cut short, damaged or beyond the sizes this program reads.
    bool read(QIODevice &file);

    struct Box
    {
        QByteArray type;
        qint64 at = 0;      // in the file
        qint64 size = 0;    // header included
        qint64 header = 0;  // its length
    };
    // The file's top-level boxes up to the first that cannot be read;
    // `runsPastEnd` tells whether that one is cut short or claims more bytes
    // than the file holds.
    static QList<Box> topLevelBoxes(QIODevice &file, bool *runsPastEnd = nullptr);

    quint32 primary() const { return m_primary; }
    const Item *item(quint32 id) const;
    // Whole property boxes, header included.
    const QList<QByteArray> &properties() const { return m_properties; }
    // The first of the item's properties of that type, header included.
    QByteArray property(const Item &item, const char *type) const;
    static QByteArray boxType(const QByteArray &box) { return box.mid(4, 4); }
    static QByteArray boxBody(const QByteArray &box) { return box.mid(8); }

    // The items `from` refers to by a reference of that type ("dimg", "auxl").
    QList<quint32> references(const char *type, quint32 from) const;
    // The items that refer to `to` by a reference of that type.
    QList<quint32> referrers(const char *type, quint32 to) const;
    // The first auxiliary item that is the alpha of `id`; null where it has none.
    const Item *alphaOf(quint32 id) const;

    // The item's data, at most `limit` bytes; empty where it is larger, lies
    // past the end of the file or cannot be read, and `cutShort` then tells
    // whether it lies past the end.
    QByteArray data(QIODevice &file, const Item &item, qint64 limit, bool *cutShort = nullptr) const;

private:
    struct Reference
    {
        QByteArray type;
        quint32 from = 0;
        QList<quint32> to;
    };

    bool readMeta(const QByteArray &meta);
    bool readItemInfo(QByteArrayView body);
    bool readLocations(QByteArrayView body);
    bool readReferences(QByteArrayView body);
    bool readProperties(QByteArrayView body);
    bool readAssociations(QByteArrayView body);
    Item &itemFor(quint32 id);

    QByteArray m_fileType;
    QByteArray m_handler;
    QByteArray m_itemData;  // idat
    quint32 m_primary = 0;
    QList<Item> m_items;
    QHash<quint32, qsizetype> m_index;
    QList<Reference> m_references;
    QList<QByteArray> m_properties;
};

} // namespace picture
