#include "Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

namespace Clipboard {

TransferredPicture picture()
{
    return TransferredPicture::read(QGuiApplication::clipboard()->mimeData(), QStringLiteral("the clipboard"));
}

void setPicture(const QImage &image)
{
    QGuiApplication::clipboard()->setImage(image);
}

} // namespace Clipboard
