#include "PictureInput.h"

#include "FileFormat.h"
#include "MemoryRule.h"
#include "Reasons.h"
#include "StoppableFile.h"
#include "StoredDecode.h"
#include "ZoomedRead.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace picture {

namespace {

template<typename Result = Loaded>
Result refused(const QString &path, const QString &reason)
{
    Result result;
    result.error = refusal(path, reason);
    return result;
}

QString missing()
{
    return QCoreApplication::translate("picture", "the file does not exist; it may have been moved or deleted.");
}

// Opens `file` and tells what its content says it is; returns why it cannot
// be read, or nothing.
QString openFile(const QString &path, StoppableFile &file, FileFormat &format)
{
    const QFileInfo info(path);
    if (!info.exists())
        return missing();
    if (info.isDir())
        return QCoreApplication::translate("picture", "it is a folder, not a picture file.");
    // Opening a pipe waits for a writer, and a device never ends.
    if (!info.isFile())
        return QCoreApplication::translate("picture", "it is not an ordinary file, so it cannot hold a picture.");
    if (!file.open(QIODevice::ReadOnly)) {
        // errno may have been changed by any call since the open, and QFile
        // reports a refused open as a plain OpenError: its cause is asked of
        // the file again.
        if (!QFileInfo::exists(path))
            return missing();
        if (file.error() == QFileDevice::PermissionsError || !QFileInfo(path).isReadable())
            return QCoreApplication::translate("picture", "you do not have permission to read it.");
        return QCoreApplication::translate("picture", "it cannot be read (%1).").arg(file.errorString());
    }
    if (file.size() == 0)
        return QCoreApplication::translate("picture", "the file is empty.");
    format = FileFormat::of(file.peek(FileFormat::HeadSize));
    return format.read ? QString() : format.refusal;
}

// A reduced pixel says nothing of how its colours lie within it: where a
// scaled pixel's edge cuts through it, the average takes it as even, and
// JPEG's reduced pixels, the low frequencies of their blocks, are not even
// the exact averages of what they cover. Across fine detail that error, the
// share of the scaled pixel along its edges, keeps the averages within a
// level of the full-size picture's only once a scaled pixel spans LeastSpan
// reduced pixels; at half that span they are two levels off. Where a JPEG's
// full decode clips colours at the ends of the range, as sharp edges between
// saturated colours make it ring, it is a level further off at any reduction.
constexpr int MostReduced = 8;
constexpr int LeastSpan = 32;

// The largest reduction at which the zoom's averages stay within a level of
// the full-size picture's, and whose pixels a reader may hold; 1 where none does.
int reductionFor(const ZoomedOut &zoom)
{
    const double span = std::min(double(zoom.whole.width()) / zoom.size.width(),
                                 double(zoom.whole.height()) / zoom.size.height());
    int reduction = 1;
    while (reduction < MostReduced && 2 * reduction * LeastSpan <= span)
        reduction *= 2;
    const auto pixels = [reduction](int side) { return qint64(side + reduction - 1) / reduction; };
    return pixels(zoom.whole.width()) * pixels(zoom.whole.height()) <= MemoryRule::KeptPixels ? reduction : 1;
}

template<typename Result = Loaded>
Result stopped(const QString &path)
{
    return refused<Result>(path, QCoreApplication::translate("picture", "reading it was stopped."));
}

} // namespace

Loaded load(const QString &path, const QRect &wanted, const std::atomic<bool> *stop)
{
    StoppableFile file(path, stop);
    FileFormat format;
    if (QString reason = openFile(path, file, format); !reason.isEmpty())
        return file.stopped() ? stopped(path) : refused(path, reason);
    StoredPicture stored;
    const QString reason = format.read(file, wanted, stored);
    if (file.stopped())
        return stopped(path);
    if (!reason.isEmpty())
        return refused(path, reason);
    std::shared_ptr<StoredDecode> decode = std::move(stored.decode);
    if (decode)
        decode->describe(path, stored);
    Loaded loaded = std::move(stored).uprightInSrgb(wanted);
    loaded.decoded = std::move(decode);
    return loaded;
}

ZoomedPart loadZoomedOut(const QString &path, const QRect &wanted, const std::atomic<bool> *stop,
                         const ZoomedOut &zoom)
{
    StoppableFile file(path, stop);
    FileFormat format;
    if (QString reason = openFile(path, file, format); !reason.isEmpty())
        return file.stopped() ? stopped<ZoomedPart>(path) : refused<ZoomedPart>(path, reason);
    const int reduction = format.readReduced ? reductionFor(zoom) : 1;
    if (reduction > 1) {
        StoredPicture stored;
        const QString reason = format.readReduced(file, reduction, stored);
        if (file.stopped())
            return stopped<ZoomedPart>(path);
        if (!reason.isEmpty())
            return refused<ZoomedPart>(path, reason);
        if (stored.reduction > 1)
            return zoomedFromReduced(stored, wanted, zoom);
    }
    file.close();
    // Every pixel covered is read and averaged, a band at a time: a view may
    // cover no more than a reader may decode whole to give one part.
    const QRect cover = zoomedCover(wanted, zoom);
    if (QString reason = MemoryRule::pixels(cover.width(), cover.height()); !reason.isEmpty())
        return refused<ZoomedPart>(path,
                                   reasons::tooManyToAverage(cover.width(), cover.height(), MemoryRule::WholePixels));
    // A picture that could be kept whole is read in one band, as it would
    // be kept.
    return zoomedRead([&](const QRect &band) { return load(path, band, stop); }, wanted, zoom,
                      MemoryRule::KeptPixels);
}

} // namespace picture
