#pragma once

#include <QString>

// The reasons readers give for refusing a file, worded once for all of them.
namespace picture::reasons {

QString incomplete();
// "the PNG picture in it is damaged (detail)."; without detail, "... is damaged."
QString damaged(const QString &format, const QString &detail = {});
// The picture, or the memory reading it would take, is beyond what the program opens.
QString tooLarge(qint64 width, qint64 height);

} // namespace picture::reasons
