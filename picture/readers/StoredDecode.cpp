#include "StoredDecode.h"

#include <QCoreApplication>

namespace picture {

void StoredDecode::describe(const QString &path, const StoredPicture &stored)
{
    m_path = path;
    m_stored = stored;
    m_stored.pixels = QImage();
    m_stored.decode.reset();
}

QString StoredDecode::read(StoredPicture &)
{
    return QCoreApplication::translate("picture", "nothing of the whole decode is held");
}

Loaded StoredDecode::part(const QRect &wanted, const std::atomic<bool> *stop)
{
    {
        const std::lock_guard giving(m_giving);
        StoredPicture stored = m_stored;
        stored.locate(stored.size, stored.orientation, wanted);
        if (read(stored).isEmpty())
            return std::move(stored).uprightInSrgb(wanted);
    }
    // What the decode cannot give (nothing held, memory short for the part's
    // pixels, a part its decoder cannot be asked for) the file still can, and
    // what the file then says is what a user should hear.
    Loaded loaded = load(m_path, wanted, stop);
    loaded.decoded.reset();
    return loaded;
}

} // namespace picture
