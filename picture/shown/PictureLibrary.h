#pragma once

#include "PictureInput.h"

#include <QLibrary>
#include <QString>

// The picture library loaded from a file: its entry point, given only where
// the library's interface version is the program's own. A library of another
// build would be called with the wrong layout of Loaded, or not at all.
class PictureLibrary
{
public:
    using Entry = decltype(&picture_load);

    // `path` as QLibrary takes it: without the "lib" prefix and suffix.
    explicit PictureLibrary(const QString &path);
    PictureLibrary(const PictureLibrary &) = delete;
    PictureLibrary &operator=(const PictureLibrary &) = delete;

    // Null where the library cannot be used; failure() then says why.
    Entry entry() const { return m_entry; }
    QString failure() const { return m_failure; }

private:
    QLibrary m_library;
    Entry m_entry = nullptr;
    QString m_failure;
};
