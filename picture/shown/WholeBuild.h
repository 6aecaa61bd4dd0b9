#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

class QThreadPool;

// The whole upright picture of a file, read once in a thread of `pool` while
// the program goes on. Dropping the handle stops the read at its next read of
// the file and forgets its result; a decode libheif does in one call, or
// libwebp of a lossy picture, ends with that call, its result unused.
class WholeBuild
{
public:
    // Reads `path`, which was opened as a picture of `whole` pixels.
    WholeBuild(QThreadPool &pool, const QString &path, QSize whole);
    ~WholeBuild();
    WholeBuild(const WholeBuild &) = delete;
    WholeBuild &operator=(const WholeBuild &) = delete;

    bool ready() const;
    // The picture once read, waited for; null where the file could not be
    // read whole or is no longer a picture of the size it was opened at.
    QImage picture() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
