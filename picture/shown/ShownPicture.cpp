#include "ShownPicture.h"

#include "Drawing.h"
#include "PictureLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <limits>
#include <utility>

#include <sys/stat.h>

namespace {

// Picture data decoded whole as a file of it would be: the readers read
// files, so it is one for as long as that takes.
picture::Loaded decodedData(const QByteArray &encoded, const QString &name, const std::atomic<bool> *stop)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/rgb-separation-XXXXXX"));
    if (!file.open() || file.write(encoded) != encoded.size() || !file.flush()) {
        picture::Loaded loaded;
        loaded.error = picture::refusal(name,
            QCoreApplication::translate("picture", "it could not be written to a temporary file (%1).")
                .arg(file.errorString()));
        return loaded;
    }
    const QRect all(0, 0, std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
    picture::Loaded loaded = PictureLibrary::load(file.fileName(), all, stop);
    // The refusal names what the person handed over, not the file made of it.
    loaded.error.replace(QDir::toNativeSeparators(file.fileName()), name);
    loaded.decoded.reset();
    return loaded;
}

} // namespace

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
    const QRect corner(QPoint(0, 0), m_shownArea);
    startOpen(path, [path, corner](const std::atomic<bool> *stop) { return PictureLibrary::load(path, corner, stop); });
}

void ShownPicture::openData(const QByteArray &encoded, const QString &name)
{
    startOpen(QString(), [encoded, name](const std::atomic<bool> *stop) { return decodedData(encoded, name, stop); });
}

void ShownPicture::startOpen(const QString &path, std::function<picture::Loaded(const std::atomic<bool> *)> read)
{
    const bool wasBusy = busy();
    stopAll();
    const Stop stop = m_opening = std::make_shared<std::atomic<bool>>(false);
    readOnceBuilderIdle([this, path, read = std::move(read), stop]() -> Worker::Result {
        picture::Loaded loaded = read(stop.get());
        if (*stop)
            return [] {};
        return [this, path, stop, loaded = std::move(loaded)]() mutable {
            if (stop == m_opening)
                opened(path, std::move(loaded));
        };
    });
    busyMayHaveChanged(wasBusy);
}

// The old picture's whole read, stopped by the open, gives back what it
// held before the new one is read: the two are never held at once.
void ShownPicture::readOnceBuilderIdle(Worker::Task open)
{
    if (m_buildsUnderWay == 0)
        m_reader.start(std::move(open));
    else
        m_openAfterBuilds = std::move(open);
}

void ShownPicture::opened(const QString &path, picture::Loaded loaded)
{
    m_opening.reset();
    if (!loaded.error.isEmpty()) {
        // The picture shown before is kept again, as it was before the open.
        keepWholeOnceOpened();
        busyMayHaveChanged(true);
        emit refused(loaded.error);
        return;
    }
    if (path.isEmpty()) {
        showImage(loaded.picture);
        busyMayHaveChanged(true);
        return;
    }
    m_source = Source::FileByParts;
    m_path = path;
    m_wholeImage = QImage();
    m_whole = loaded.whole;
    m_decodedWhole = loaded.decoded != nullptr;
    // The reader's decode is held only where the whole picture would be kept,
    // and where it holds anything.
    m_decoded.reset();
    if (movable() && qint64(m_whole.width()) * m_whole.height() <= m_keptPixels && m_decodedWhole
        && loaded.decoded->bytes() > 0)
        m_decoded = std::move(loaded.decoded);
    // Taken before the whole is read, so that a change while it reads shows too.
    m_stamp = stampOf(path);
    keepWholeOnceOpened();
    show(View{Zoom(), loaded.part}, loaded.picture);
    busyMayHaveChanged(true);
}

void ShownPicture::showImage(const QImage &whole)
{
    const bool wasBusy = busy();
    stopAll();
    m_source = Source::Data;
    m_path.clear();
    m_wholeImage = whole;
    m_whole = whole.size();
    m_decodedWhole = false;
    show(placed(Zoom(), QPoint(0, 0)), QImage());
    busyMayHaveChanged(wasBusy);
}

void ShownPicture::moveTo(QPoint topLeft)
{
    if (!m_opening)
        request(placed(m_view.zoom, topLeft));
}

void ShownPicture::zoomIn(QPoint anchor)
{
    zoomTo(m_view.zoom.in(m_whole, m_shownArea), anchor);
}

void ShownPicture::zoomOut(QPoint anchor)
{
    zoomTo(m_view.zoom.out(m_whole, m_shownArea), anchor);
}

void ShownPicture::zoomToFit()
{
    zoomTo(Zoom::fit(m_whole, m_shownArea), QPoint(0, 0));
}

void ShownPicture::zoomToOwnSize()
{
    zoomTo(Zoom(), QPoint(m_shownArea.width() / 2, m_shownArea.height() / 2));
}

void ShownPicture::zoomTo(const Zoom &zoom, QPoint anchor)
{
    if (m_opening || zoom == m_view.zoom)
        return;
    request(m_view.zoomedTo(zoom, anchor, m_whole, m_shownArea));
}

void ShownPicture::request(const View &view)
{
    const bool wasBusy = busy();
    cancel(m_moving);
    m_moveAfterBuild.reset();
    m_view = view;
    if (view != m_shownView) {
        // What is kept of the file must still be what it holds; a move past
        // a rewritten file reads it again, which says what became of it.
        if (m_source != Source::Data && movesFromMemory() && stampOf(m_path) != m_stamp)
            forget();
        if (m_source == Source::FileWholeAtFirstMove)
            build();
        take(plan(view), view);
    }
    busyMayHaveChanged(wasBusy);
}

ShownPicture::Step ShownPicture::plan(const View &view) const
{
    const bool out = view.zoom.zoomedOut();
    switch (m_source) {
    case Source::Data:
    case Source::FileKept:
        return out ? Step::AverageWhole : Step::CopyWhole;
    // A zoom out covers much of the picture: reading it from the file
    // beside the builder would take both processors and twice the memory.
    case Source::FileConvertingDecode:
        return out ? Step::WaitForWhole : Step::PartFromDecode;
    case Source::FileDecodeOnly:
        return out ? Step::AverageFile : Step::PartFromDecode;
    // So would any part where the reader decodes the whole for it.
    case Source::FileReadingWhole:
        return out || m_decodedWhole ? Step::WaitForWhole : Step::PartFromFile;
    case Source::FileWholeAtFirstMove:
    case Source::FileByParts:
        break;
    }
    return out ? Step::AverageFile : Step::PartFromFile;
}

void ShownPicture::take(Step step, const View &view)
{
    switch (step) {
    case Step::CopyWhole:
        show(view, QImage());
        return;
    case Step::AverageWhole:
    case Step::AverageFile:
        average(view);
        return;
    case Step::PartFromDecode:
    case Step::PartFromFile:
        readPart(view);
        return;
    case Step::WaitForWhole:
        m_moveAfterBuild = view;
        return;
    }
}

void ShownPicture::readPart(const View &view)
{
    const Stop stop = m_moving = std::make_shared<std::atomic<bool>>(false);
    m_reader.start([this, decoded = m_decoded, path = m_path, view, stop]() -> Worker::Result {
        const QRect wanted = view.storedPart();
        picture::Loaded loaded = decoded ? decoded->part(wanted, stop.get())
                                         : PictureLibrary::load(path, wanted, stop.get());
        return moveResult(stop, view, {std::move(loaded.picture), loaded.error, loaded.whole});
    });
}

void ShownPicture::average(const View &view)
{
    const Stop stop = m_moving = std::make_shared<std::atomic<bool>>(false);
    const picture::ZoomedOut zoom{m_whole, view.zoom.zoomedSize(m_whole, m_shownArea)};
    m_reader.start([this, image = m_wholeImage, path = m_path, view, zoom, stop]() -> Worker::Result {
        if (!image.isNull())
            return moveResult(stop, view,
                              {drawing::averaged(image.convertToFormat(QImage::Format_ARGB32), zoom, view.part),
                               QString(), zoom.whole});
        picture::ZoomedPart zoomed = PictureLibrary::loadZoomedOut(path, view.part, stop.get(), zoom);
        return moveResult(stop, view, {std::move(zoomed.picture), zoomed.error, zoomed.whole});
    });
}

Worker::Result ShownPicture::moveResult(const Stop &stop, const View &view, Arrived arrived)
{
    if (*stop)
        return [] {};
    return [this, stop, view, arrived = std::move(arrived)]() mutable {
        if (stop == m_moving)
            moveArrived(view, std::move(arrived));
    };
}

void ShownPicture::moveArrived(const View &view, Arrived loaded)
{
    m_moving.reset();
    // A file changed since it was shown is another picture: showing a part
    // of it as a part of the first would mislead.
    if (loaded.error.isEmpty() && loaded.whole != m_whole)
        loaded.error = picture::refusal(
            m_path, QCoreApplication::translate("picture", "the file has changed since it was opened."));
    busyMayHaveChanged(true);
    if (loaded.error.isEmpty()) {
        show(view, loaded.picture);
    } else {
        m_view = m_shownView;
        emit refused(loaded.error);
    }
}

void ShownPicture::keepWholeOnceOpened()
{
    if (m_source == Source::Data || !movable() || qint64(m_whole.width()) * m_whole.height() > m_keptPixels)
        return;
    // A reader that decodes the whole picture for any part would, read at
    // once, decode it a second time for every such picture shown, moved or
    // not: unless its decode is held, its whole is read at the first move.
    if (m_decodedWhole && !m_decoded)
        m_source = Source::FileWholeAtFirstMove;
    else
        build();
}

void ShownPicture::build()
{
    m_source = m_decoded ? Source::FileConvertingDecode : Source::FileReadingWhole;
    const Stop stop = m_building = std::make_shared<std::atomic<bool>>(false);
    ++m_buildsUnderWay;
    m_builder.start([this, path = m_path, decoded = m_decoded, whole = m_whole, stop]() -> Worker::Result {
        // A read queued behind one that was stopped costs nothing once it is stopped too.
        if (*stop)
            return [this] { buildEnded(); };
        const QRect all(QPoint(0, 0), whole);
        QImage picture;
        if (decoded)
            picture = drawing::converted(*decoded, whole, *stop);
        else if (picture::Loaded loaded = PictureLibrary::load(path, all, stop.get());
                 loaded.error.isEmpty() && loaded.whole == whole && loaded.part == all)
            picture = loaded.picture;
        if (*stop)
            return [this] { buildEnded(); };
        return [this, stop, picture] {
            buildEnded();
            if (stop == m_building)
                built(picture);
        };
    });
}

void ShownPicture::buildEnded()
{
    if (--m_buildsUnderWay == 0 && m_openAfterBuilds)
        m_reader.start(std::exchange(m_openAfterBuilds, nullptr));
}

void ShownPicture::built(const QImage &whole)
{
    const bool wasBusy = busy();
    m_building.reset();
    // Read once: where that failed, moves read their parts from the file,
    // or from the decode, which is otherwise no longer needed.
    if (whole.isNull()) {
        m_source = m_decoded ? Source::FileDecodeOnly : Source::FileByParts;
    } else {
        m_source = Source::FileKept;
        m_wholeImage = whole;
        m_decoded.reset();
    }
    if (const std::optional<View> view = std::exchange(m_moveAfterBuild, std::nullopt))
        take(plan(*view), *view);
    busyMayHaveChanged(wasBusy);
}

void ShownPicture::show(const View &view, const QImage &picture)
{
    m_view = m_shownView = view;
    if (view.zoom.zoomedOut()) {
        emit shown(picture);
        return;
    }
    const QRect stored = view.storedPart();
    const QImage source = picture.isNull() ? m_wholeImage.copy(stored) : picture;
    const int times = view.zoom.magnification();
    emit shown(times == 1 ? source : drawing::magnified(source, times, view.part.topLeft() - stored.topLeft() * times,
                                               view.part.size()));
}

void ShownPicture::stopAll()
{
    cancel(m_opening);
    cancel(m_moving);
    m_moveAfterBuild.reset();
    forget();
}

void ShownPicture::forget()
{
    cancel(m_building);
    m_decoded.reset();
    if (m_source != Source::Data) {
        m_source = Source::FileByParts;
        m_wholeImage = QImage();
    }
}

bool ShownPicture::movesFromMemory() const
{
    return wholeKept() || m_decoded;
}

qint64 ShownPicture::keptBytes() const
{
    if (m_decoded)
        return m_decoded->bytes();
    return m_wholeImage.sizeInBytes();
}

void ShownPicture::busyMayHaveChanged(bool before)
{
    if (busy() != before)
        emit busyChanged(busy());
}

void ShownPicture::cancel(Stop &task)
{
    if (task)
        *task = true;
    task.reset();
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
