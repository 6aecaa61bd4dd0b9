/*
 * Reads pictures through a separately built library found at run time. entry() loads that library
 * and resolves picture_load, and load() either calls it to fill a picture::Loaded or returns a
 * refusal that says why the library could not be had.
 */
#include "PictureInputModule.h"

#include <QCoreApplication>
#include <QLibrary>

namespace {

using Entry = decltype(&picture_load);

// Installed and built alike, the library lies in lib/rgb-separation beside
// the program's own folder.
Entry entry(QString &why)
{
    static QString failure;
    // The library is loaded on the first call only, even if loading fails. Later calls get the
    // same entry and the same failure text, with no retry.
    static const Entry loaded = []() -> Entry {
        static QLibrary library(QCoreApplication::applicationDirPath()
                                + QStringLiteral("/../lib/rgb-separation/rgbsep-picture"));
        if (!library.load()) {
            failure = library.errorString();
            return nullptr;
        }
        const auto found = reinterpret_cast<Entry>(library.resolve("picture_load"));
        if (!found)
            failure = library.errorString();
        return found;
    }();
    why = failure;
    return loaded;
}

} // namespace

picture::Loaded PictureInputModule::load(const QString &path, QSize shownArea)
{
    QString why;
    const Entry load = entry(why);
    if (!load)
        return {{}, picture::refusal(path, QStringLiteral("the part of this program that reads pictures cannot be "
                                                          "loaded (%1).")
                                               .arg(why))};
    picture::Loaded loaded;
    load(path, shownArea, loaded);
    return loaded;
}
