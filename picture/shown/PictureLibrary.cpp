#include "PictureLibrary.h"

#include <QCoreApplication>

PictureLibrary::PictureLibrary(const QString &path) : m_library(path)
{
    if (!m_library.load()) {
        m_failure = m_library.errorString();
        return;
    }
    using Version = decltype(&picture_interface_version);
    const auto version = reinterpret_cast<Version>(m_library.resolve("picture_interface_version"));
    if (!version) {
        m_failure = QCoreApplication::translate(
            "picture", "%1 gives no interface version: it comes from an older build of this program")
                        .arg(m_library.fileName());
        return;
    }
    if (const int found = version(); found != picture::InterfaceVersion) {
        m_failure = QCoreApplication::translate("picture",
            "%1 is of interface version %2, where this program needs version %3: it comes "
            "from another build of this program")
                        .arg(m_library.fileName())
                        .arg(found)
                        .arg(picture::InterfaceVersion);
        return;
    }
    m_entry = reinterpret_cast<Entry>(m_library.resolve("picture_load"));
    if (!m_entry)
        m_failure = m_library.errorString();
}
