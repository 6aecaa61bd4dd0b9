#include "PictureInput.h"

#include "DecodedFile.h"
#include "FileFormat.h"
#include "MemoryRule.h"
#include "StoppableFile.h"
#include "ZoomedRead.h"

#include <QFileInfo>

namespace picture {

namespace {

Loaded refused(const QString &path, const QString &reason)
{
    Loaded loaded;
    loaded.error = refusal(path, reason);
    return loaded;
}

QString missing()
{
    return QStringLiteral("the file does not exist; it may have been moved or deleted.");
}

} // namespace

Loaded load(const QString &path, const QRect &wanted, const std::atomic<bool> *stop)
{
    const QFileInfo info(path);
    if (!info.exists())
        return refused(path, missing());
    if (info.isDir())
        return refused(path, QStringLiteral("it is a folder, not a picture file."));
    // Opening a pipe waits for a writer, and a device never ends.
    if (!info.isFile())
        return refused(path, QStringLiteral("it is not an ordinary file, so it cannot hold a picture."));
    StoppableFile file(path, stop);
    if (!file.open(QIODevice::ReadOnly)) {
        // errno may have been changed by any call since the open, and QFile
        // reports a refused open as a plain OpenError: its cause is asked of
        // the file again.
        if (!QFileInfo::exists(path))
            return refused(path, missing());
        if (file.error() == QFileDevice::PermissionsError || !QFileInfo(path).isReadable())
            return refused(path, QStringLiteral("you do not have permission to read it."));
        return refused(path, QStringLiteral("it cannot be read (%1).").arg(file.errorString()));
    }
    if (file.size() == 0)
        return refused(path, QStringLiteral("the file is empty."));

    const FileFormat format = FileFormat::of(file.peek(FileFormat::HeadSize));
    if (!format.read)
        return refused(path, format.refusal);
    StoredPicture stored;
    const QString reason = format.read(file, wanted, stored);
    if (file.stopped())
        return refused(path, QStringLiteral("reading it was stopped."));
    if (!reason.isEmpty())
        return refused(path, reason);
    Loaded loaded = stored.shown(wanted);
    if (stored.decode)
        loaded.decoded = std::make_shared<DecodedFile>(path, stored);
    return loaded;
}

Loaded load(const QString &path, const QRect &wanted, const std::atomic<bool> *stop, const ZoomedOut &zoom)
{
    // A picture that could be kept whole is read in one band, as it would
    // be kept.
    return zoomedRead([&](const QRect &band) { return load(path, band, stop); }, wanted, zoom,
                      MemoryRule::KeptPixels);
}

} // namespace picture

void picture_load(const QString &path, const QRect &wanted, const std::atomic<bool> *stop,
                  const picture::ZoomedOut *zoom, picture::Loaded &out)
{
    out = zoom ? picture::load(path, wanted, stop, *zoom) : picture::load(path, wanted, stop);
}

int picture_interface_version()
{
    return picture::InterfaceVersion;
}
