#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class QMimeData;

// A picture as another program hands it over, by a drop or through the
// clipboard: a file on this computer, picture data, or something that is no
// picture, with a name to show for it and why it cannot be opened.
struct TransferredPicture
{
    QString path;        // a local file or folder to open as image input does
    QByteArray encoded;  // picture data as a file would hold it, to be decoded as a file is
    QImage image;        // picture data this program's own process already holds decoded
    QString name;        // what was handed over, for a refusal
    QString reason;      // empty when path, encoded or image holds the picture

    // A local file URL comes first, as a file manager gives it; then picture
    // data, as a browser or a screenshot tool gives it: encoded, in a format
    // this program reads (PNG first), for the readers to decode away from
    // the window, or else as Qt decodes it. A web address or plain text is
    // refused. what names the place the data came from ("the dropped
    // data", "the clipboard").
    static TransferredPicture read(const QMimeData *data, const QString &what);
};
