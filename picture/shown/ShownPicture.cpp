#include "ShownPicture.h"

#include "PictureInputModule.h"

#include <QFile>

#include <algorithm>

#include <sys/stat.h>

ShownPicture::ShownPicture(QSize shownArea, qint64 keptPixels, QObject *parent)
    : QObject(parent)
    , m_shownArea(shownArea)
    , m_keptPixels(keptPixels)
{
}

ShownPicture::~ShownPicture()
{
    stopAll();
}

void ShownPicture::open(const QString &path)
{
    const bool wasBusy = busy();
    stopAll();
    const Stop stop = m_opening = std::make_shared<std::atomic<bool>>(false);
    const QRect corner(QPoint(0, 0), m_shownArea);
    m_reader.start([this, path, corner, stop]() -> Worker::Result {
        // The old picture's whole read, stopped above, gives back what it
        // held before this one is read.
        m_builder.waitUntilIdle();
        picture::Loaded loaded = PictureInputModule::load(path, corner, stop.get());
        if (*stop)
            return [] {};
        return [this, path, stop, loaded = std::move(loaded)]() mutable {
            if (stop == m_opening)
                opened(path, std::move(loaded));
        };
    });
    busyMayHaveChanged(wasBusy);
}

void ShownPicture::opened(const QString &path, picture::Loaded loaded)
{
    m_opening.reset();
    if (!loaded.error.isEmpty()) {
        // The picture shown before is kept again, as it was before the open.
        keep();
        busyMayHaveChanged(true);
        emit refused(loaded.error);
        return;
    }
    m_path = path;
    m_image = QImage();
    m_whole = loaded.whole;
    m_decodedWhole = loaded.decodedWhole;
    // The reader's decode is held only where the whole picture would be kept.
    m_decoded.reset();
    if (movable() && qint64(m_whole.width()) * m_whole.height() <= m_keptPixels)
        m_decoded = std::move(loaded.decoded);
    // Taken before the whole is read, so that a change while it reads shows too.
    m_stamp = stampOf(path);
    keep();
    show(loaded.part, loaded.picture);
    busyMayHaveChanged(true);
}

void ShownPicture::showImage(const QImage &whole)
{
    const bool wasBusy = busy();
    stopAll();
    m_path.clear();
    m_image = whole;
    m_whole = whole.size();
    m_decodedWhole = false;
    show(placed(QPoint(0, 0)), QImage());
    busyMayHaveChanged(wasBusy);
}

void ShownPicture::moveTo(QPoint topLeft)
{
    if (m_opening)
        return;
    const bool wasBusy = busy();
    stopped(m_moving);
    m_moveAfterBuild.reset();
    const QRect wanted = placed(topLeft);
    if (wanted != m_part) {
        // What is kept of the file must still be what it holds; a move past
        // a rewritten file reads it again, which says what became of it.
        if (!m_path.isEmpty() && (m_decoded || !m_kept.isNull()) && stampOf(m_path) != m_stamp)
            forget();
        if (std::exchange(m_buildAtFirstMove, false))
            build();
        if (m_path.isEmpty() || !m_kept.isNull())
            show(wanted, QImage());
        else if (m_building && m_decodedWhole)
            m_moveAfterBuild = wanted;
        else
            readPart(wanted);
    }
    busyMayHaveChanged(wasBusy);
}

void ShownPicture::readPart(const QRect &wanted)
{
    const Stop stop = m_moving = std::make_shared<std::atomic<bool>>(false);
    m_reader.start([this, decoded = m_decoded, path = m_path, wanted, stop]() -> Worker::Result {
        picture::Loaded loaded = decoded ? decoded->part(wanted) : PictureInputModule::load(path, wanted, stop.get());
        loaded.decoded.reset();
        if (*stop)
            return [] {};
        return [this, stop, loaded = std::move(loaded)]() mutable {
            if (stop == m_moving)
                moved(std::move(loaded));
        };
    });
}

void ShownPicture::moved(picture::Loaded loaded)
{
    m_moving.reset();
    // A file changed since it was shown is another picture: showing a part
    // of it as a part of the first would mislead.
    if (loaded.error.isEmpty() && loaded.whole != m_whole)
        loaded.error = picture::refusal(m_path, QStringLiteral("the file has changed since it was opened."));
    busyMayHaveChanged(true);
    if (loaded.error.isEmpty())
        show(loaded.part, loaded.picture);
    else
        emit refused(loaded.error);
}

void ShownPicture::keep()
{
    if (m_path.isEmpty() || !movable() || m_decoded || qint64(m_whole.width()) * m_whole.height() > m_keptPixels)
        return;
    // A reader that decodes the whole picture for any part would, read at
    // once, decode it a second time for every such picture shown, moved or
    // not: its whole is read at the first move.
    if (m_decodedWhole)
        m_buildAtFirstMove = true;
    else
        build();
}

void ShownPicture::build()
{
    const Stop stop = m_building = std::make_shared<std::atomic<bool>>(false);
    m_builder.start([this, path = m_path, whole = m_whole, stop]() -> Worker::Result {
        const QRect all(QPoint(0, 0), whole);
        // A read queued behind one that was stopped costs nothing once it is stopped too.
        picture::Loaded loaded = *stop ? picture::Loaded() : PictureInputModule::load(path, all, stop.get());
        if (*stop)
            return [] {};
        QImage picture;
        if (loaded.error.isEmpty() && loaded.whole == whole && loaded.part == all)
            picture = loaded.picture;
        return [this, stop, picture] {
            if (stop == m_building)
                built(picture);
        };
    });
}

void ShownPicture::built(const QImage &whole)
{
    m_building.reset();
    // Read once: where that failed, moves read their parts from the file.
    m_kept = whole;
    if (!m_moveAfterBuild)
        return;
    const QRect wanted = *std::exchange(m_moveAfterBuild, std::nullopt);
    if (m_kept.isNull()) {
        readPart(wanted);
        return;
    }
    show(wanted, QImage());
    busyMayHaveChanged(true);
}

void ShownPicture::show(const QRect &part, const QImage &picture)
{
    m_part = part;
    const QImage &whole = m_path.isEmpty() ? m_image : m_kept;
    emit shown(picture.isNull() ? whole.copy(part) : picture);
}

QRect ShownPicture::placed(QPoint topLeft) const
{
    const QSize size = m_shownArea.boundedTo(m_whole);
    const int x = std::clamp(topLeft.x(), 0, m_whole.width() - size.width());
    const int y = std::clamp(topLeft.y(), 0, m_whole.height() - size.height());
    return QRect(QPoint(x, y), size);
}

void ShownPicture::stopAll()
{
    stopped(m_opening);
    stopped(m_moving);
    m_moveAfterBuild.reset();
    forget();
}

void ShownPicture::forget()
{
    stopped(m_building);
    m_decoded.reset();
    m_kept = QImage();
    m_buildAtFirstMove = false;
}

bool ShownPicture::wholeAtHand() const
{
    return m_path.isEmpty() || m_decoded || !m_kept.isNull();
}

qint64 ShownPicture::keptBytes() const
{
    if (m_decoded)
        return m_decoded->bytes();
    const QImage &whole = m_path.isEmpty() ? m_image : m_kept;
    return whole.sizeInBytes();
}

void ShownPicture::busyMayHaveChanged(bool before)
{
    if (busy() != before)
        emit busyChanged(busy());
}

ShownPicture::Stop ShownPicture::stopped(Stop &task)
{
    if (task)
        *task = true;
    return std::exchange(task, nullptr);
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
