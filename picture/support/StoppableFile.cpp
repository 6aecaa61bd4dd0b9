#include "StoppableFile.h"

namespace picture {

qint64 StoppableFile::readData(char *data, qint64 maxSize)
{
    if (stopped()) {
        setErrorString(QStringLiteral("reading was stopped"));
        return -1;
    }
    return QFile::readData(data, maxSize);
}

} // namespace picture
