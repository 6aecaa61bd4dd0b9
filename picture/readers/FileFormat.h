#pragma once

#include "StoredPicture.h"

#include <QByteArray>
#include <QRect>
#include <QString>

class QIODevice;

namespace picture {

using Reader = QString (*)(QIODevice &file, const QRect &wanted, StoredPicture &out);

// What a file's first bytes say it is. The content decides, never the name:
// a PNG called photo.jpg is a PNG.
struct FileFormat
{
    Reader read = nullptr;  // null for a format this program does not read
    QString refusal;        // why it is not read, when `read` is null

    // `head` is the file's first bytes (HeadSize of them, or all of a shorter file).
    static FileFormat of(const QByteArray &head);
    static constexpr int HeadSize = 64;
};

} // namespace picture
