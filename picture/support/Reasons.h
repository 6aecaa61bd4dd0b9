#pragma once

#include <QString>

// The reasons readers give for refusing a file, worded once for all of them.
namespace picture::reasons {

QString incomplete();
// "the PNG picture in it is damaged (detail)."; without detail, "... is damaged."
QString damaged(const QString &format, const QString &detail = {});
// The picture has more pixels than `limit`, the most the program opens of its kind.
QString tooLarge(qint64 width, qint64 height, qint64 limit);
// Reading the picture would take `bytes` at once, more than `limit`; the
// size is left out where it is not known (0).
QString beyondMemory(qint64 width, qint64 height, qint64 bytes, qint64 limit);
// A zoomed-out view would average `width` × `height` of the picture's pixels,
// more than `limit`, the most read from a file for one view.
QString tooManyToAverage(qint64 width, qint64 height, qint64 limit);
// A side longer than `sideLimit` pixels, the longest the format's reader takes.
QString tooLong(qint64 width, qint64 height, qint64 sideLimit);
// The system gave no memory for what the rule allows.
QString noMemory();

} // namespace picture::reasons
