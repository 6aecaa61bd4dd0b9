#include "UprightDecode.h"

namespace picture {

UprightDecode::UprightDecode(const QString &path, const StoredPicture &stored)
    : m_path(path)
    , m_stored(stored)
{
    m_stored.pixels = QImage();
}

Loaded UprightDecode::part(const QRect &wanted, const std::atomic<bool> *stop)
{
    const std::lock_guard giving(m_giving);
    StoredPicture stored = m_stored;
    stored.locate(stored.size, stored.orientation, wanted);
    if (stored.decode->read(stored).isEmpty())
        return stored.uprightInSrgb(wanted);
    // What the decode cannot give (memory short for the part's pixels, a
    // part its decoder cannot be asked for) the file still can, and what
    // the file then says is what a user should hear.
    Loaded loaded = load(m_path, wanted, stop);
    loaded.decoded.reset();
    return loaded;
}

} // namespace picture
