#include "TransferredPicture.h"

#include <QMimeData>
#include <QUrl>

namespace {

// Enough of a long text to recognise it in a message box.
constexpr int ShownTextLength = 60;

QString shortened(const QString &text)
{
    const QString line = text.simplified();
    return line.size() <= ShownTextLength ? line : line.left(ShownTextLength - 1) + QChar(0x2026);
}

} // namespace

TransferredPicture TransferredPicture::read(const QMimeData *data, const QString &what)
{
    if (!data)
        return {{}, {}, what, QStringLiteral("it holds no picture.")};
    const QList<QUrl> urls = data->urls();
    if (!urls.isEmpty() && urls.first().isLocalFile())
        return {urls.first().toLocalFile(), {}, {}, {}};
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (!image.isNull())
            return {{}, image, {}, {}};
    }
    if (!urls.isEmpty())
        return {{}, {}, urls.first().toDisplayString(),
                QStringLiteral("only a picture file on this computer can be opened, not one from the web; "
                               "save it first, then open the saved file.")};
    if (data->hasText() && !data->text().trimmed().isEmpty())
        return {{}, {}, shortened(data->text()), QStringLiteral("this is text, not a picture or a picture file.")};
    return {{}, {}, what, QStringLiteral("it holds no picture.")};
}
