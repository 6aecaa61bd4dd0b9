#include "HeifTileFile.h"

#include <QtEndian>

namespace picture {
namespace {

void append16(QByteArray &to, quint16 value)
{
    to.append(char(value >> 8)).append(char(value));
}

void append32(QByteArray &to, quint32 value)
{
    append16(to, quint16(value >> 16));
    append16(to, quint16(value));
}

QByteArray box(const char *type, const QByteArray &body)
{
    QByteArray whole;
    append32(whole, quint32(8 + body.size()));
    return whole.append(type, 4).append(body);
}

// A box with a version and flags of 0 before its body.
QByteArray fullBox(const char *type, const QByteArray &body)
{
    return box(type, QByteArray(4, '\0') + body);
}

} // namespace

QByteArray HeifTileFile::build(const QByteArray &fileType, const QByteArray &handler, const Picture &colour,
                               const Picture *alpha)
{
    QList<const Picture *> pictures{&colour};
    if (alpha)
        pictures.append(alpha);

    // Item 1 is the picture, item 2 its alpha; offsets are filled in below,
    // once the size of what comes before the data is known.
    QByteArray locations;
    locations.append(char(0x44)).append(char(0));  // 4-byte offsets and lengths, no base offset
    append16(locations, quint16(pictures.size()));
    QByteArray info;
    append16(info, quint16(pictures.size()));
    QByteArray propertyBoxes, associations;
    append32(associations, quint32(pictures.size()));
    int property = 0;
    for (int i = 0; i < pictures.size(); ++i) {
        const Picture &picture = *pictures[i];
        const quint16 id = quint16(i + 1);
        append16(locations, id);
        append16(locations, 0);  // in this file
        append16(locations, 1);  // one extent
        append32(locations, 0);
        append32(locations, quint32(picture.data.size()));

        QByteArray entry;
        entry.append(char(2)).append(3, '\0');  // version 2
        append16(entry, id);
        append16(entry, 0);  // not protected
        entry.append(picture.type.left(4)).append('\0');  // no name
        info.append(box("infe", entry));

        append16(associations, id);
        associations.append(char(picture.properties.size()));
        for (int p = 0; p < picture.properties.size(); ++p) {
            if (property == 0x7f)
                return {};  // more than one-byte associations can name
            propertyBoxes.append(picture.properties[p]);
            ++property;
            associations.append(char(property | (picture.essential.value(p) ? 0x80 : 0)));
        }
    }

    QByteArray meta = handler + fullBox("pitm", QByteArray("\0\1", 2)) + fullBox("iloc", locations)
        + fullBox("iinf", info);
    if (alpha) {
        QByteArray auxiliary;
        append16(auxiliary, 2);
        append16(auxiliary, 1);
        append16(auxiliary, 1);
        meta.append(fullBox("iref", box("auxl", auxiliary)));
    }
    meta.append(box("iprp", box("ipco", propertyBoxes) + fullBox("ipma", associations)));
    QByteArray file = fileType + fullBox("meta", meta);

    // Each extent's offset: where its data starts in the mdat that follows.
    const qsizetype iloc = fileType.size() + 12 + handler.size() + 14 + 4;
    quint32 offset = quint32(file.size() + 8);
    for (int i = 0; i < pictures.size(); ++i) {
        qToBigEndian(offset, file.data() + iloc + 4 + 4 + 2 + 2 + i * 14 + 6);
        offset += quint32(pictures[i]->data.size());
    }
    QByteArray data;
    for (const Picture *picture : pictures)
        data.append(picture->data);
    return file + box("mdat", data);
}

} // namespace picture
