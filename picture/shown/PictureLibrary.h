#pragma once

#include "PictureReader.h"

#include <QPluginLoader>
#include <QString>

// The picture library as the program reaches it. It, and the format libraries
// behind it, are loaded on the first image input: loaded at start they would
// cost every start time and memory, though most sessions may never open a
// file. A library from another build is never called: its interface id is
// read from the file before the library is loaded.
class PictureLibrary
{
public:
    // picture::load and picture::loadZoomedOut through the program's own
    // library. Where it cannot be used, the file is refused with the reason.
    static picture::Loaded load(const QString &path, const QRect &wanted, const std::atomic<bool> *stop = nullptr);
    static picture::ZoomedPart loadZoomedOut(const QString &path, const QRect &wanted, const std::atomic<bool> *stop,
                                             const picture::ZoomedOut &zoom);

    // `path` as QPluginLoader takes it, with or without the "lib" prefix and suffix.
    explicit PictureLibrary(const QString &path);
    PictureLibrary(const PictureLibrary &) = delete;
    PictureLibrary &operator=(const PictureLibrary &) = delete;

    // Null where the library cannot be used; failure() then says why.
    const picture::PictureReader *reader() const { return m_reader; }
    QString failure() const { return m_failure; }

private:
    // The program's own library, loaded on first use.
    static const PictureLibrary &own();
    // `read` of the program's own library, or the refusal of `path` where it cannot be used.
    template<typename Result, typename Read>
    static Result readThroughOwn(const QString &path, Read read);

    QPluginLoader m_loader;
    const picture::PictureReader *m_reader = nullptr;
    QString m_failure;
};
