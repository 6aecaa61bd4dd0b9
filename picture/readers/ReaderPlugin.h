/*
 * Makes the library's free functions picture::load and picture::loadZoomedOut reachable through
 * Qt's plugin interface PictureReader. Each override passes its arguments on unchanged and returns
 * what the function gives, holding no state of its own.
 */
#pragma once

#include "PictureReader.h"

#include <QObject>

namespace picture {

// The library's one entry, as Qt's plugin loader finds it.
class ReaderPlugin : public QObject, public PictureReader
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID RGBSEP_PICTURE_READER_IID)
    Q_INTERFACES(picture::PictureReader)

public:
    Loaded load(const QString &path, const QRect &wanted, const std::atomic<bool> *stop) const override
    {
        return picture::load(path, wanted, stop);
    }
    ZoomedPart loadZoomedOut(const QString &path, const QRect &wanted, const std::atomic<bool> *stop,
                             const ZoomedOut &zoom) const override
    {
        return picture::loadZoomedOut(path, wanted, stop, zoom);
    }
};

} // namespace picture
