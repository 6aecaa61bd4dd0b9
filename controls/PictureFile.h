#pragma once

class QImage;
class QString;

// Writes pictures to files.
namespace PictureFile {

// Writes the image as PNG, or as JPEG or BMP when the name ends so, into a
// temporary file beside the target that then takes its name: a failure
// leaves any file of that name as it was. Returns an empty text, or the
// reason naming the file.
QString save(const QImage &image, const QString &path);

} // namespace PictureFile
