/*
 * Another ImageMagick reference decoder, which reports failure by returning empty results instead
 * of stopping the program. magickSamples fetches a region's raw 8-bit samples in a chosen layout,
 * magickRegion reads them as RGBA into ARGB32, and run reports whether a tool succeeded.
 */
#include "ReferenceDecode.h"

#include <QProcess>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace reference {

QByteArray magickSamples(const QString &path, const QRect &region, const QString &raw, const QStringList &options)
{
    QProcess convert;
    const QString crop = QStringLiteral("%1x%2+%3+%4").arg(region.width()).arg(region.height()).arg(region.x()).arg(region.y());
    convert.start(QStringLiteral("convert"),
                  QStringList{path + QStringLiteral("[0]")} + options
                      + QStringList{QStringLiteral("-crop"), crop, QStringLiteral("+repage"), QStringLiteral("-depth"),
                                    QStringLiteral("8"), raw + QStringLiteral(":-")});
    // A timeout after 60 s or a non-zero exit gives an empty array, which callers take as
    // unreadable.
    if (!convert.waitForFinished(60000) || convert.exitCode() != 0)
        return {};
    return convert.readAllStandardOutput();
}

QImage magickRegion(const QString &path, const QRect &region, const QStringList &options)
{
    const QByteArray bytes = magickSamples(path, region, QStringLiteral("rgba"), options);
    // Four bytes per pixel are expected. Short output, such as when the crop is clipped at the
    // picture's edge, gives a null image.
    if (bytes.size() != qsizetype(region.width()) * region.height() * 4)
        return {};
    // This QImage only borrows `bytes`; convertToFormat makes an image that owns its pixels before
    // `bytes` goes out of scope.
    QImage image(reinterpret_cast<const uchar *>(bytes.constData()), region.width(), region.height(),
                 region.width() * 4, QImage::Format_RGBA8888);
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void dirtyTheHeap(unsigned char fill)
{
    // Sixty blocks, from 64 bytes to 1 MiB, are all filled before any is freed.
    std::vector<void *> blocks;
    for (size_t size = 64; size <= (size_t(1) << 20); size *= 2)
        for (int i = 0; i < 4; ++i) {
            void *block = std::malloc(size);
            std::memset(block, fill, size);
            blocks.push_back(block);
        }
    for (void *block : blocks)
        std::free(block);
}

} // namespace reference
