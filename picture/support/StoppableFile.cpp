/*
 * Once the stop flag is set, each read fails with an error; otherwise QFile reads.
 */
#include "StoppableFile.h"

#include <QCoreApplication>

namespace picture {

qint64 StoppableFile::readData(char *data, qint64 maxSize)
{
    if (stopped()) {
        setErrorString(QCoreApplication::translate("picture", "reading was stopped"));
        return -1;
    }
    return QFile::readData(data, maxSize);
}

} // namespace picture
