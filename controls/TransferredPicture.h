#pragma once

#include <QImage>
#include <QString>

class QMimeData;

// A picture as another program hands it over, by a drop or through the
// clipboard: a file on this computer, picture data, or something that is no
// picture, with a name to show for it and why it cannot be opened.
struct TransferredPicture
{
    QString path;    // a local file or folder to open as image input does
    QImage image;    // picture data, when there is no local file
    QString name;    // what was handed over, for a refusal
    QString reason;  // empty when path or image holds the picture

    // A local file URL comes first, as a file manager gives it; then picture
    // data, as a browser or a screenshot tool gives it; a web address or
    // plain text is refused. what names the place when there is nothing
    // else to name ("the dropped data", "the clipboard").
    static TransferredPicture read(const QMimeData *data, const QString &what);
};
