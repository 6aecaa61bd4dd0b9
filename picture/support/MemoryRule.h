#pragma once

#include <QString>

namespace picture {

// What a reader may allocate, asked before it allocates. One rule for every
// format (docs/limits.md, "Size and memory"):
// - a header is believed for at most OnTrust bytes of peak growth: a file
//   costs no more than that to open or refuse until its data shows that the
//   picture its header claims is really there;
// - a picture the file really holds gets what its format needs: streamed
//   readers a few rows or one strip or tile at a time, whole decodes what the
//   decode takes, up to WholePixels (or the format's own maximum);
// - "too large" only beyond those limits, and the reason names the limit.
class MemoryRule
{
public:
    static constexpr qint64 MiB = 1024 * 1024;
    static constexpr qint64 OnTrust = 64 * MiB;
    // What the program holds beside a reader: the shown pixels, their
    // conversion, the libraries' tables.
    static constexpr qint64 OwnUse = 8 * MiB;
    // What a reader and its library may hold at once on the header's word.
    static constexpr qint64 ReaderShare = OnTrust - OwnUse;
    // One buffer sized by the header alone (a strip or tile as stored or
    // decoded, a band of rows, a chunk, a profile): a reader holds at most
    // three such at once, within its share.
    static constexpr qint64 OneBuffer = OnTrust / 4;
    static_assert(3 * OneBuffer <= ReaderShare);
    // The most pixels a reader decodes whole or passes over to reach its
    // shown part: beyond that a click would cost too long.
    static constexpr qint64 WholePixels = 100'000'000;
    // Rows read one at a time and forgotten cost only time.
    static constexpr qint64 StreamedPixels = 500'000'000;
    // A picture larger than the box is kept whole while it is shown, upright
    // and in sRGB at 4 bytes a pixel, where it has at most this many pixels
    // (a 6000 x 4000 photo): a move then copies instead of reading the file
    // again. It is asked only once the picture's corner has opened, so the
    // file has shown that its picture is there. A picture its reader decodes
    // whole for any part is converted from that decode, which opening held
    // anyway (a progressive JPEG's coefficients, a HEIF decoder's frames, an
    // interlaced PNG's rows, their pages taken as their data arrives).
    static constexpr qint64 KeptPixels = 24'000'000;
    static constexpr qint64 KeptBytes = 4 * KeptPixels;

    // Refuses a picture of more pixels than `limit` as too large; empty when it is within.
    static QString pixels(qint64 width, qint64 height, qint64 limit = WholePixels);

    // Refuses `bytes` allocated on the header's word alone beyond `limit`
    // (ReaderShare for all a reader holds at once, OneBuffer for one buffer,
    // or a format's own smaller figure); width and height, where known (else
    // 0), go into the reason.
    static QString onTrust(qint64 width, qint64 height, qint64 bytes, qint64 limit = ReaderShare);

    // A decode that must hold the whole picture (a progressive JPEG's
    // coefficients, a HEIC's planes).
    struct WholeDecode
    {
        qint64 width = 0, height = 0;
        qint64 needed = 0;      // bytes the decode holds at its peak
        qint64 coded = 0;       // coded bytes the file holds for it
        qint64 leastCoded = 0;  // the fewest coded bytes any picture of this size takes; 0: no floor is known
        qint64 pixelLimit = WholePixels;  // the format's own maximum, where lower
    };
    // Within the pixel limit, what the decode needs is given once the file
    // holds at least the least coded bytes such a picture takes; a decode
    // within ReaderShare needs no such evidence, and one beyond it with no
    // known floor is refused as too large. Empty when the decode may go ahead.
    static QString wholeDecode(const WholeDecode &decode);
};

} // namespace picture
