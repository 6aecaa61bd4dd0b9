#include "DecodedFile.h"

#include "MemoryRule.h"
#include "ZoomedRead.h"

namespace picture {

DecodedFile::DecodedFile(const QString &path, const StoredPicture &stored)
    : m_path(path)
    , m_stored(stored)
{
    m_stored.pixels = QImage();
}

Loaded DecodedFile::part(const QRect &wanted)
{
    StoredPicture stored = m_stored;
    stored.locate(stored.size, stored.orientation, wanted);
    if (stored.decode->read(stored).isEmpty())
        return stored.shown(wanted);
    // What the decode cannot give (memory short for the part's pixels, a
    // part its decoder cannot be asked for) the file still can, and what
    // the file then says is what a user should hear.
    Loaded loaded = load(m_path, wanted);
    loaded.decoded.reset();
    return loaded;
}

// Each band costs only its own conversion, so small bands keep what is held
// beside the decode within the program's own share: a million pixels, 4 MiB.
Loaded DecodedFile::part(const QRect &wanted, const ZoomedOut &zoom, const std::atomic<bool> *stop)
{
    return zoomedRead(
        [&](const QRect &band) {
            if (stop && *stop) {
                Loaded stopped;
                stopped.error = refusal(m_path, QStringLiteral("reading it was stopped."));
                return stopped;
            }
            return part(band);
        },
        wanted, zoom, MemoryRule::OwnUse / 8);
}

} // namespace picture
