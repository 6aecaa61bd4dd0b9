#include "PictureInputModule.h"

#include "PictureLibrary.h"

#include <QCoreApplication>

picture::Loaded PictureInputModule::load(const QString &path, QSize shownArea)
{
    // Installed and built alike, the library lies at the same place relative
    // to the program's own folder (picture/CMakeLists.txt names it).
    static const PictureLibrary library(QCoreApplication::applicationDirPath()
                                        + QStringLiteral("/../" RGBSEP_PICTURE_LIBRARY));
    if (!library.entry())
        return {{}, picture::refusal(path, QStringLiteral("the part of this program that reads pictures cannot be "
                                                          "loaded (%1).")
                                               .arg(library.failure()))};
    picture::Loaded loaded;
    library.entry()(path, shownArea, loaded);
    return loaded;
}
