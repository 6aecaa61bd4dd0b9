#pragma once

#include "MemoryRule.h"
#include "PictureInput.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <array>
#include <memory>

class WholeBuild;

// The picture the source box shows, and which part of it: the box shows a
// picture at its own size, so a larger one is seen a part at a time. Picture
// data given whole (a paste, the built-in picture) is kept whole. Of a file
// of at most MemoryRule::KeptPixels, a whole decode its reader kept gives
// every move its part; any other such file is read whole once, in a thread of
// its own, after it is shown, and until then a move reads its part from the
// file. A file whose reader decodes it whole for any part and did not keep
// that decode is read whole at the first move instead, which waits for it.
class ShownPicture
{
public:
    // `keptPixels`: the most pixels of a file kept whole; with 0 every move reads the file.
    explicit ShownPicture(QSize shownArea, qint64 keptPixels = picture::MemoryRule::KeptPixels);
    // Stops a read of the whole picture at its next read of the file, and
    // waits for it to end: nothing runs on into what the program frees.
    ~ShownPicture();
    ShownPicture(const ShownPicture &) = delete;
    ShownPicture &operator=(const ShownPicture &) = delete;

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

    // The whole picture, or its reader's whole decode, is at hand, so a move
    // copies or converts its part from it.
    bool wholeAtHand() const;
    // What is kept of the picture, in bytes.
    qint64 keptBytes() const;

private:
    // What tells the file read from one rewritten or replaced since.
    using Stamp = std::array<qint64, 5>;
    static Stamp stampOf(const QString &path);

    QRect placed(QPoint topLeft) const;
    void forget();
    // The whole picture read from the file, waited for where the file's
    // reader decodes it whole for any part anyway; null until then.
    QImage kept();

    QThreadPool m_reader;  // one read of a whole picture at a time, so two never add up
    QSize m_shownArea;
    qint64 m_keptPixels;
    QString m_path;   // empty for picture data
    QImage m_image;   // the whole picture data, null for a file
    QSize m_whole;
    QRect m_part;
    std::unique_ptr<WholeBuild> m_build;
    bool m_waitForBuild = false;  // the first move reads the whole and waits for it
    Stamp m_stamp{};
    std::shared_ptr<picture::Decoded> m_decoded;  // the reader's, while the file is unchanged
    QImage m_kept;    // the whole file, once read and while it is unchanged
};
