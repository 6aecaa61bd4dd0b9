/*
 * Keeps which part of a picture the box shows and gives the part at a new place. showFile() or
 * showImage() sets the size and part that placed() and moveTo() work from, so one comes first.
 */
#include "ShownPicture.h"

#include "PictureInputModule.h"

#include <algorithm>

ShownPicture::ShownPicture(QSize shownArea)
    : m_shownArea(shownArea)
{
}

void ShownPicture::showFile(const QString &path, const picture::Loaded &loaded)
{
    m_path = path;
    // A file keeps no pixels; moveTo() reads each new part from m_path.
    m_image = QImage();
    m_whole = loaded.whole;
    m_part = loaded.part;
}

void ShownPicture::showImage(const QImage &whole)
{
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
    // An unchanged place gives a null picture and the current part.
    if (wanted == m_part)
        return moved;
    if (m_path.isEmpty()) {
        moved.picture = m_image.copy(wanted);
        moved.part = wanted;
    } else {
        moved = PictureInputModule::load(m_path, wanted);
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
    // The clamp's upper bound is never negative, since size is bounded to m_whole: 1000 wide in a
    // 400 box, x = 900 gives 600.
    const int x = std::clamp(topLeft.x(), 0, m_whole.width() - size.width());
    const int y = std::clamp(topLeft.y(), 0, m_whole.height() - size.height());
    return QRect(QPoint(x, y), size);
}
