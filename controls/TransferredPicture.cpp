#include "TransferredPicture.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QUrl>

namespace {

// Picture data in the formats the program reads, PNG first, as screenshot
// tools and browsers offer it.
const QStringList ReadFormats = {
    QStringLiteral("image/png"), QStringLiteral("image/jpeg"), QStringLiteral("image/webp"), QStringLiteral("image/gif"),
    QStringLiteral("image/bmp"), QStringLiteral("image/x-bmp"), QStringLiteral("image/tiff"), QStringLiteral("image/heic"),
    QStringLiteral("image/heif"), QStringLiteral("image/avif"), QStringLiteral("image/x-tga"),
    QStringLiteral("image/x-portable-pixmap"), QStringLiteral("image/x-portable-graymap"),
    QStringLiteral("image/x-portable-bitmap"), QStringLiteral("image/vnd.microsoft.icon"),
};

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
        return {{}, {}, {}, what, QCoreApplication::translate("TransferredPicture", "it holds no picture.")};
    const QList<QUrl> urls = data->urls();
    if (!urls.isEmpty() && urls.first().isLocalFile())
        return {urls.first().toLocalFile(), {}, {}, {}, {}};
    const QStringList offered = data->formats();
    for (const QString &format : ReadFormats)
        if (offered.contains(format))
            if (QByteArray encoded = data->data(format); !encoded.isEmpty())
                return {{}, encoded, {}, what, {}};
    // Another program's data in a format only Qt reads is decoded by Qt, here;
    // this process's own (a copy from the window) is a picture already.
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (!image.isNull())
            return {{}, {}, image, what, {}};
    }
    if (!urls.isEmpty())
        return {{}, {}, {}, urls.first().toDisplayString(),
            QCoreApplication::translate("TransferredPicture",
                "only a picture file on this computer can be opened, not one "
                "from the web; "
                "save it first, then open the saved file.")};
    if (data->hasText() && !data->text().trimmed().isEmpty())
        return {{}, {}, {}, shortened(data->text()),
            QCoreApplication::translate("TransferredPicture", "this is text, not a picture or a picture file.")};
    return {{}, {}, {}, what, QCoreApplication::translate("TransferredPicture", "it holds no picture.")};
}
