/*
 * Loads libheif once for the whole process and resolves each listed function into one static table
 * that every later call shares. Where loading or any lookup fails, that first error is kept and
 * handed back on each call.
 */
#include "HeifLibrary.h"

#include <QLibrary>

namespace picture {

const HeifLibrary *HeifLibrary::load(QString &why)
{
    // Written only during the one-time load; stays empty where it succeeded, so `why` is then
    // cleared.
    static QString failure;
    static const HeifLibrary *const loaded = []() -> const HeifLibrary * {
        // The soname libheif1 installs; its ABI is stable within it.
        static QLibrary library(QStringLiteral("heif"), 1);
        if (!library.load()) {
            failure = library.errorString();
            return nullptr;
        }
        static HeifLibrary table;
// One unresolved function leaves the table unusable, so the load stops at it.
#define PICTURE_HEIF_RESOLVE(name)                                                                                     \
    table.name = reinterpret_cast<decltype(table.name)>(library.resolve(#name));                                       \
    if (!table.name) {                                                                                                 \
        failure = library.errorString();                                                                               \
        return nullptr;                                                                                                \
    }
        PICTURE_HEIF_FUNCTIONS(PICTURE_HEIF_RESOLVE)
#undef PICTURE_HEIF_RESOLVE
        return &table;
    }();
    why = failure;
    return loaded;
}

} // namespace picture
