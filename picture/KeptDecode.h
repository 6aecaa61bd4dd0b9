#pragma once

#include <QString>

#include <atomic>

namespace picture {

struct StoredPicture;

// What a reader that decoded the whole picture to give one region keeps of
// that decode, in the decoder's own form (a progressive JPEG's coefficients,
// a HEIF decoder's frame); or, of a plain PNG or a still WebP, the rows
// decoded so far with the decoder that goes on below them, and of a TIFF the
// strips or tiles decoded so far with libtiff's handle. Another region then
// costs only its own conversion, not the file read and decoded again. read()
// and bytes() are used by one thread at a time, complete() meanwhile by
// another (see KeptInTurns for a decode that goes on in the background).
class KeptDecode
{
public:
    virtual ~KeptDecode() = default;
    // Fills `out.pixels` for `out.region` as the reader did from the file
    // (setting `out.model` too where it depends on the pixels); returns why
    // it cannot, or nothing.
    virtual QString read(StoredPicture &out) = 0;
    // What the decode holds.
    virtual qint64 bytes() const = 0;
    // Decodes what the reader left for later, until `stop` is set.
    virtual void complete(const std::atomic<bool> *stop) { Q_UNUSED(stop); }
    // Any region costs only its own conversion.
    virtual bool complete() const { return true; }
};

} // namespace picture
