#include "PictureInput.h"

#include "ColourProfile.h"
#include "FileFormat.h"

#include <QFile>
#include <QFileInfo>

namespace picture {

namespace {

QString missing()
{
    return QStringLiteral("the file does not exist; it may have been moved or deleted.");
}

} // namespace

Loaded load(const QString &path, QSize shownArea)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {{}, refusal(path, missing())};
    if (info.isDir())
        return {{}, refusal(path, QStringLiteral("it is a folder, not a picture file."))};
    // Opening a pipe waits for a writer, and a device never ends.
    if (!info.isFile())
        return {{}, refusal(path, QStringLiteral("it is not an ordinary file, so it cannot hold a picture."))};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // errno may have been changed by any call since the open, and QFile
        // reports a refused open as a plain OpenError: its cause is asked of
        // the file again.
        if (!QFileInfo::exists(path))
            return {{}, refusal(path, missing())};
        if (file.error() == QFileDevice::PermissionsError || !QFileInfo(path).isReadable())
            return {{}, refusal(path, QStringLiteral("you do not have permission to read it."))};
        return {{}, refusal(path, QStringLiteral("it cannot be read (%1).").arg(file.errorString()))};
    }
    if (file.size() == 0)
        return {{}, refusal(path, QStringLiteral("the file is empty."))};

    const FileFormat format = FileFormat::of(file.peek(FileFormat::HeadSize));
    if (!format.read)
        return {{}, refusal(path, format.refusal)};
    StoredPicture stored;
    const QString reason = format.read(file, shownArea, stored);
    if (!reason.isEmpty())
        return {{}, refusal(path, reason)};
    Q_ASSERT(stored.region == storedRegion(stored.size, stored.orientation, shownArea));
    Q_ASSERT(stored.pixels.size() == stored.region.size());
    return {upright(toSrgb(stored), stored.orientation), {}};
}

} // namespace picture

void picture_load(const QString &path, QSize shownArea, picture::Loaded &out)
{
    out = picture::load(path, shownArea);
}

int picture_interface_version()
{
    return picture::InterfaceVersion;
}
