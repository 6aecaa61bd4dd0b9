#include "PictureInputModule.h"

#include "PictureLibrary.h"

#include <QCoreApplication>

picture::Loaded PictureInputModule::load(const QString &path, const QRect &wanted, const std::atomic<bool> *stop,
                                         const picture::ZoomedOut *zoom)
{
    // Installed and built alike, the library lies at the same place relative
    // to the program's own folder (picture/CMakeLists.txt names it).
    static const PictureLibrary library(QCoreApplication::applicationDirPath()
                                        + QStringLiteral("/../" RGBSEP_PICTURE_LIBRARY));
    picture::Loaded loaded;
    if (!library.entry())
        loaded.error = picture::refusal(path,
            QCoreApplication::translate("picture",
                "the part of this program that reads pictures cannot be "
                "loaded (%1).")
                .arg(library.failure()));
    else
        library.entry()(path, wanted, stop, zoom, loaded);
    return loaded;
}
