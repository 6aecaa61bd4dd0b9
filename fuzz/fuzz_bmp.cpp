// The BMP reader alone, on bytes in memory: every header field, palette and
// run-length code it meets comes from the fuzzer.
#include "Readers.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QBuffer file;
    file.setData(reinterpret_cast<const char *>(data), qsizetype(size));
    file.open(QIODevice::ReadOnly);
    const QSize shown(181, 149);
    picture::StoredPicture out;
    const QString error = picture::readBmp(file, QRect(QPoint(0, 0), shown), out);
    if (!error.isEmpty())
        return 0;
    // A picture read is the shown corner of the stored one, every pixel given.
    if (out.pixels.isNull() || out.pixels.size() != out.region.size() || out.region.width() > shown.width()
        || out.region.height() > shown.height() || !QRect(QPoint(0, 0), out.size).contains(out.region)
        || out.pixels.format() != QImage::Format_ARGB32)
        std::abort();
    return 0;
}
