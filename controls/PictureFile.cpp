/*
 * Saves an image to a file and picks the format from the name's ending. It returns an empty text
 * on success, or a translated message that names the file and gives the reason. The image goes
 * through a QSaveFile, so the target is replaced only when the write succeeds and commit
 * completes.
 */
#include "PictureFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

namespace {

// Near the eye's limit for a picture this small, and still a few kilobytes.
constexpr int JpegQuality = 95;

QString failure(const QString &path, const QString &reason)
{
    return QCoreApplication::translate("PictureFile", "Cannot save \u201C%1\u201D:\n%2")
        .arg(QDir::toNativeSeparators(path), reason);
}

// Lower-casing lets "Photo.JPG" match. An unknown or missing ending gives an empty format, which
// save refuses before it touches the disk.
QByteArray formatFor(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return "png";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "jpeg";
    if (suffix == QLatin1String("bmp"))
        return "bmp";
    return {};
}

} // namespace

namespace PictureFile {

QString save(const QImage &image, const QString &path)
{
    const QByteArray format = formatFor(path);
    if (format.isEmpty())
        return failure(path,
            QCoreApplication::translate("PictureFile",
                "a picture is saved as PNG, JPEG or BMP: end the "
                "name with .png, .jpg or .bmp."));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failure(path, file.errorString());
    QImageWriter writer(&file, format);
    if (format == "jpeg")
        writer.setQuality(JpegQuality);
    if (!writer.write(image)) {
        // Discards what was written so far, so any existing file of that name stays as it was.
        file.cancelWriting();
        return failure(path, writer.errorString());
    }
    if (!file.commit())
        return failure(path, file.errorString());
    return {};
}

} // namespace PictureFile
