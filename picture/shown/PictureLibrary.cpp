/*
 * Loads the picture reader plugin once and routes reads through it. The constructor checks the
 * plugin's interface id from its metadata before making the reader. own keeps one such library for
 * the program, and readThroughOwn either calls its reader or returns a refusal that carries the
 * recorded failure.
 */
#include "PictureLibrary.h"

#include <QCoreApplication>
#include <QJsonObject>

PictureLibrary::PictureLibrary(const QString &path) : m_loader(path)
{
    // metaData reads the metadata stored in the plugin file without loading the library, so a
    // wrong id stops it before any of its code runs.
    const QString iid = m_loader.metaData().value(QLatin1String("IID")).toString();
    if (iid.isEmpty()) {
        // Loading it says why: not there, not a library, or not a plugin.
        m_loader.load();
        m_failure = m_loader.errorString();
        return;
    }
    if (iid != QLatin1String(RGBSEP_PICTURE_READER_IID)) {
        m_failure = QCoreApplication::translate("picture",
            "%1 has the interface %2, where this program needs %3: it comes from another build of this program")
                        .arg(m_loader.fileName(), iid, QStringLiteral(RGBSEP_PICTURE_READER_IID));
        return;
    }
    // instance loads the library and makes its root object; where that root is no PictureReader,
    // m_reader stays null and m_failure takes the loader's error string.
    m_reader = qobject_cast<picture::PictureReader *>(m_loader.instance());
    if (!m_reader)
        m_failure = m_loader.errorString();
}

// A function-local static is built on the first call, only once even when threads call at once,
// and kept until exit.
const PictureLibrary &PictureLibrary::own()
{
    // Installed and built alike, the library lies at the same place relative
    // to the program's own folder (picture/CMakeLists.txt names it).
    static const PictureLibrary library(QCoreApplication::applicationDirPath()
                                        + QStringLiteral("/../" RGBSEP_PICTURE_LIBRARY));
    return library;
}

template<typename Result, typename Read>
Result PictureLibrary::readThroughOwn(const QString &path, Read read)
{
    const PictureLibrary &library = own();
    if (library.m_reader)
        return read(*library.m_reader);
    // Result needs a default constructor and an error member; only the error is set.
    Result refused;
    refused.error = picture::refusal(path,
        QCoreApplication::translate("picture",
            "the part of this program that reads pictures cannot be "
            "loaded (%1).")
            .arg(library.m_failure));
    return refused;
}

picture::Loaded PictureLibrary::load(const QString &path, const QRect &wanted, const std::atomic<bool> *stop)
{
    return readThroughOwn<picture::Loaded>(
        path, [&](const picture::PictureReader &reader) { return reader.load(path, wanted, stop); });
}

picture::ZoomedPart PictureLibrary::loadZoomedOut(const QString &path, const QRect &wanted,
                                                  const std::atomic<bool> *stop, const picture::ZoomedOut &zoom)
{
    return readThroughOwn<picture::ZoomedPart>(
        path, [&](const picture::PictureReader &reader) { return reader.loadZoomedOut(path, wanted, stop, zoom); });
}
