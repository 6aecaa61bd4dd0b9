#pragma once

#include "PictureInput.h"

#include <QtPlugin>

namespace picture {

// load() and loadZoomedOut() as the program reaches them: the library is a Qt
// plugin, loaded on the program's first image input rather than at start.
class PictureReader
{
public:
    virtual ~PictureReader() = default;
    virtual Loaded load(const QString &path, const QRect &wanted, const std::atomic<bool> *stop) const = 0;
    virtual ZoomedPart loadZoomedOut(const QString &path, const QRect &wanted, const std::atomic<bool> *stop,
                                     const ZoomedOut &zoom) const = 0;
};

} // namespace picture

// What the program and the library must agree on: this interface, Loaded and
// Decoded. The number is raised with every change to them, so that a program
// never calls a library built from other sources than its own.
#define RGBSEP_PICTURE_READER_IID "org.rgbsep.picture.PictureReader/12"
Q_DECLARE_INTERFACE(picture::PictureReader, RGBSEP_PICTURE_READER_IID)
