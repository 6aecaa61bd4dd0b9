#pragma once

#include "PictureInput.h"
#include "StoredPicture.h"

#include <mutex>

namespace picture {

// The whole decode a reader made to give one region of a picture, handed as
// it is from the reader to the shown picture. load() gives it the file's path
// and the picture as the reader told of it (size, orientation, colours), and
// it then gives any part upright and in sRGB, as load() would.
//
// This class holds nothing of the decode: every part is read from the file
// again. A reader gives it as it is where it cannot hold its decode (too
// large, or in a form of libheif's own), and derives from it where it can (a
// progressive JPEG's coefficients, an interlaced PNG's rows, a HEIF
// decoder's frames), so that a part costs only its own conversion.
class StoredDecode : public Decoded
{
public:
    // Called by load() once the reader has returned.
    void describe(const QString &path, const StoredPicture &stored);

    Loaded part(const QRect &wanted, const std::atomic<bool> *stop) final;
    qint64 bytes() const override { return 0; }

    // Fills `out.pixels` for `out.region` from what is held, as the reader
    // did from the file (setting `out.model` too where it depends on the
    // pixels); returns why it cannot, or nothing. Called one at a time.
    virtual QString read(StoredPicture &out);

private:
    QString m_path;
    // A decoder's state moves with each part it gives (libjpeg's output pass).
    std::mutex m_giving;
    StoredPicture m_stored;  // without pixels or decode
};

} // namespace picture
