#pragma once

#include <QString>

namespace picture {

struct StoredPicture;

// What a reader that decoded the whole picture to give one region holds of
// that decode, in the decoder's own form (a progressive JPEG's coefficients,
// a HEIF decoder's frame), so that another region costs only its own
// conversion and not the file read and decoded again. Used by one thread at
// a time.
class StoredDecode
{
public:
    virtual ~StoredDecode() = default;
    // Fills `out.pixels` for `out.region` as the reader did from the file
    // (setting `out.model` too where it depends on the pixels); returns why
    // it cannot, or nothing.
    virtual QString read(StoredPicture &out) = 0;
    // What the decode holds.
    virtual qint64 bytes() const = 0;
};

} // namespace picture
