/*
 * Answers the memory rule's questions, each with an empty string to go ahead or a worded refusal;
 * wholeDecode checks pixels first, then needed bytes, then coded evidence.
 */
#include "MemoryRule.h"

#include "Reasons.h"

#include <algorithm>

namespace picture {

QString MemoryRule::pixels(qint64 width, qint64 height, qint64 limit)
{
    // Divides the limit instead of multiplying the sides, so no product overflows: 10000 × 10001
    // against 100,000,000 gives 10000 > 9999, refused.
    if (width < 0 || height < 0 || (height > 0 && width > limit / height))
        return reasons::tooLarge(width, height, limit);
    return {};
}

QString MemoryRule::onTrust(qint64 width, qint64 height, qint64 bytes, qint64 limit)
{
    if (bytes > limit)
        return reasons::beyondMemory(width, height, bytes, limit);
    return {};
}

QString MemoryRule::wholeDecode(const WholeDecode &decode)
{
    if (QString refusal = pixels(decode.width, decode.height, std::min(WholePixels, decode.pixelLimit));
        !refusal.isEmpty())
        return refusal;
    if (decode.needed <= ReaderShare)
        return {};
    if (decode.leastCoded <= 0)
        return reasons::beyondMemory(decode.width, decode.height, decode.needed, ReaderShare);
    // Data far too short for the size claimed: the file cannot hold that picture.
    if (decode.coded < decode.leastCoded)
        return reasons::incomplete();
    return {};
}

} // namespace picture
