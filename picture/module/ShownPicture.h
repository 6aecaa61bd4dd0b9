#pragma once

#include "PictureInput.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// The picture the source box shows, and which part of it: the box shows a
// picture at its own size, so a larger one is seen a part at a time. A file
// is read again at each new place; picture data given whole (a paste, the
// built-in picture) is kept whole.
class ShownPicture
{
public:
    explicit ShownPicture(QSize shownArea);

    // After an image input of `path` has shown `loaded`.
    void showFile(const QString &path, const picture::Loaded &loaded);
    // After picture data was shown from its top-left.
    void showImage(const QImage &whole);

    QSize whole() const { return m_whole; }
    QRect part() const { return m_part; }
    bool movable() const { return m_whole.width() > m_shownArea.width() || m_whole.height() > m_shownArea.height(); }

    // The part whose top-left is `topLeft`, moved as little as it takes to
    // lie within the picture. Its picture is null where that is the part
    // already shown; its error names the file where the file can no longer
    // be read, and then nothing changes.
    picture::Loaded moveTo(QPoint topLeft);

private:
    QRect placed(QPoint topLeft) const;

    QSize m_shownArea;
    QString m_path;   // empty for picture data
    QImage m_image;   // the whole picture data, null for a file
    QSize m_whole;
    QRect m_part;
};
