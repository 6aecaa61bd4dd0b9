#include "ShownPicture.h"

#include "PictureInputModule.h"
#include "WholeBuild.h"

#include <QFile>

#include <algorithm>

#include <sys/stat.h>

ShownPicture::ShownPicture(QSize shownArea, qint64 keptPixels)
    : m_shownArea(shownArea)
    , m_keptPixels(keptPixels)
{
    m_reader.setMaxThreadCount(1);
}

ShownPicture::~ShownPicture()
{
    forget();
    m_reader.waitForDone();
}

void ShownPicture::showFile(const QString &path, const picture::Loaded &loaded)
{
    forget();
    m_path = path;
    m_image = QImage();
    m_whole = loaded.whole;
    m_part = loaded.part;
    if (movable() && qint64(m_whole.width()) * m_whole.height() <= m_keptPixels) {
        // Taken before the read starts, so that a change while it reads shows too.
        m_stamp = stampOf(path);
        m_decoded = loaded.decoded;
        if (m_decoded)
            return;
        // A reader that decodes the whole picture for any part would, read at
        // once, decode it a second time for every such picture shown, moved
        // or not (a progressive JPEG's coefficients beside the kept picture):
        // its whole is read at the first move, which waits for it.
        m_waitForBuild = loaded.decodedWhole;
        if (!m_waitForBuild)
            m_build = std::make_unique<WholeBuild>(m_reader, path, m_whole);
    }
}

void ShownPicture::showImage(const QImage &whole)
{
    forget();
    m_path.clear();
    m_image = whole;
    m_whole = whole.size();
    m_part = placed(QPoint(0, 0));
}

picture::Loaded ShownPicture::moveTo(QPoint topLeft)
{
    const QRect wanted = placed(topLeft);
    picture::Loaded moved;
    moved.whole = m_whole;
    moved.part = m_part;
    if (wanted == m_part)
        return moved;
    QImage whole = m_image;
    if (!m_path.isEmpty()) {
        whole = kept();
        // What is kept of the file must still be what it holds; a move past
        // a rewritten file reads it again, which says what became of it.
        if ((m_decoded || !whole.isNull()) && stampOf(m_path) != m_stamp) {
            forget();
            whole = QImage();
        }
    }
    if (!whole.isNull()) {
        moved.picture = whole.copy(wanted);
        moved.part = wanted;
    } else {
        moved = m_decoded ? m_decoded->part(wanted) : PictureInputModule::load(m_path, wanted);
        moved.decoded.reset();
        // A file changed since it was shown is another picture: showing a
        // part of it as a part of the first would mislead.
        if (moved.error.isEmpty() && moved.whole != m_whole)
            moved.error = picture::refusal(m_path, QStringLiteral("the file has changed since it was opened."));
        if (!moved.error.isEmpty()) {
            moved.picture = QImage();
            moved.part = m_part;
            return moved;
        }
    }
    m_part = moved.part;
    return moved;
}

QRect ShownPicture::placed(QPoint topLeft) const
{
    const QSize size = m_shownArea.boundedTo(m_whole);
    const int x = std::clamp(topLeft.x(), 0, m_whole.width() - size.width());
    const int y = std::clamp(topLeft.y(), 0, m_whole.height() - size.height());
    return QRect(QPoint(x, y), size);
}

void ShownPicture::forget()
{
    m_build.reset();
    m_decoded.reset();
    m_kept = QImage();
    m_waitForBuild = false;
}

bool ShownPicture::wholeAtHand() const
{
    return m_path.isEmpty() || m_decoded || !m_kept.isNull() || (m_build && m_build->ready() && !m_build->picture().isNull());
}

qint64 ShownPicture::keptBytes() const
{
    if (m_decoded)
        return m_decoded->bytes();
    const QImage &whole = m_path.isEmpty() ? m_image : m_kept;
    return whole.sizeInBytes();
}

QImage ShownPicture::kept()
{
    if (m_waitForBuild && !m_build)
        m_build = std::make_unique<WholeBuild>(m_reader, m_path, m_whole);
    if (m_build && (m_waitForBuild || m_build->ready())) {
        m_kept = m_build->picture();
        m_build.reset();
        // Read once: where that failed, moves read their parts from the file.
        m_waitForBuild = false;
    }
    return m_kept;
}

ShownPicture::Stamp ShownPicture::stampOf(const QString &path)
{
    struct stat status;
    if (stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {qint64(status.st_dev), qint64(status.st_ino), qint64(status.st_size),
            qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
            qint64(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec};
}
