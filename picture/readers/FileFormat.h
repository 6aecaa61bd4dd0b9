#pragma once

#include "StoredPicture.h"

#include <QByteArray>
#include <QRect>
#include <QString>

class QIODevice;

namespace picture {

using Reader = QString (*)(QIODevice &file, const QRect &wanted, StoredPicture &out);
// Decodes the whole stored picture at the largest power-of-two reduction no
// larger than `reduction` that the file allows, and sets out.reduction to it;
// where the file allows none, gives no pixels and leaves out.reduction at 1.
using ReducedReader = QString (*)(QIODevice &file, int reduction, StoredPicture &out);

// What a file's first bytes say it is. The content decides, never the name:
// a PNG called photo.jpg is a PNG.
struct FileFormat
{
    Reader read = nullptr;  // null for a format this program does not read
    QString refusal;        // why it is not read, when `read` is null
    // Where the format's decoder can give the whole picture at a reduced
    // scale for much less than at its own size.
    ReducedReader readReduced = nullptr;

    // `head` is the file's first bytes (HeadSize of them, or all of a shorter file).
    static FileFormat of(const QByteArray &head);
    static constexpr int HeadSize = 64;
};

} // namespace picture
