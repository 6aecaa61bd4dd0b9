/*
 * Words each refusal reason once, as a lowercase clause ending in a full stop, so that every
 * reader returns the same text.
 */
#include "Reasons.h"

namespace picture::reasons {

QString incomplete()
{
    return QStringLiteral("the file is incomplete: it ends before the picture does.");
}

QString damaged(const QString &format, const QString &detail)
{
    if (detail.isEmpty())
        return QStringLiteral("the %1 picture in it is damaged.").arg(format);
    return QStringLiteral("the %1 picture in it is damaged (%2).").arg(format, detail);
}

QString tooLarge(qint64 width, qint64 height)
{
    // Megapixels are shown with one decimal: 4000 × 3000 gives 12.0.
    return QStringLiteral("the picture is %1 \u00D7 %2 pixels (%3 megapixels), more than this program can open.")
        .arg(width)
        .arg(height)
        .arg(double(width) * double(height) / 1e6, 0, 'f', 1);
}

} // namespace picture::reasons
