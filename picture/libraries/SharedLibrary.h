#pragma once

#include <QLibrary>
#include <QString>

namespace picture {

// A table of a library's functions, filled the first time it is asked for
// and kept for the life of the process. `Table::resolve(QLibrary &)` fills
// it and says whether every function was found. Null where the library or
// one of its functions cannot be had, with the loader's reason in `why`.
template<typename Table>
const Table *loadOnce(const char *name, int soVersion, QString &why)
{
    static QString failure;
    static const Table *const loaded = [&]() -> const Table * {
        static QLibrary library(QString::fromLatin1(name), soVersion);
        static Table table;
        if (!library.load() || !table.resolve(library)) {
            failure = library.errorString();
            return nullptr;
        }
        return &table;
    }();
    why = failure;
    return loaded;
}

// Declares a table member for each function of a list macro, under the
// library's own names, and the resolve() that fills them.
#define PICTURE_LIBRARY_TABLE(FUNCTIONS)                                                                               \
    FUNCTIONS(PICTURE_LIBRARY_MEMBER)                                                                                  \
    bool resolve(QLibrary &library)                                                                                    \
    {                                                                                                                  \
        FUNCTIONS(PICTURE_LIBRARY_RESOLVE)                                                                             \
        return true;                                                                                                   \
    }
#define PICTURE_LIBRARY_MEMBER(name) decltype(&::name) name = nullptr;
#define PICTURE_LIBRARY_RESOLVE(name)                                                                                  \
    if (!(name = reinterpret_cast<decltype(name)>(library.resolve(#name))))                                            \
        return false;

} // namespace picture
