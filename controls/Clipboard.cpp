/*
 * Reads the clipboard's contents as a picture to open, under a translated name for its source, and
 * puts images on it.
 */
#include "Clipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>

namespace Clipboard {

TransferredPicture picture()
{
    return TransferredPicture::read(
        QGuiApplication::clipboard()->mimeData(), QCoreApplication::translate("TransferredPicture", "the clipboard"));
}

void setPicture(const QImage &image)
{
    QGuiApplication::clipboard()->setImage(image);
}

} // namespace Clipboard
