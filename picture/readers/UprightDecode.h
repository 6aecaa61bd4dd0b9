#pragma once

#include "PictureInput.h"
#include "StoredPicture.h"

#include <mutex>

namespace picture {

// The whole decode a reader gave back with a file's corner, in the decoder's
// own form, with what the reader told of the picture (size, orientation,
// colours): it gives other parts of it upright and in sRGB, as load() does.
class UprightDecode final : public Decoded
{
public:
    // `stored` as the reader left it, its `decode` set.
    UprightDecode(const QString &path, const StoredPicture &stored);

    Loaded part(const QRect &wanted, const std::atomic<bool> *stop) override;
    qint64 bytes() const override { return m_stored.decode->bytes(); }

private:
    QString m_path;
    // A decoder's state moves with each part it gives (libjpeg's output pass).
    std::mutex m_giving;
    StoredPicture m_stored;  // without pixels
};

} // namespace picture
