/*
 * Uses ImageMagick's convert as the reference decoder. run launches a tool and stops the test
 * program if it fails. magick asks convert for a cropped region as 16-bit PAM and parses it into
 * an ARGB32 image, and difference compares two images pixel by pixel. dirtyTheHeap fills blocks
 * with a pattern and frees them, so that memory handed out later carries it.
 */
#include "Reference.h"

#include <QProcess>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace reference {

QString run(const QString &program, const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    process.start(program, arguments);
    // A timeout after 120 s, a crash or a non-zero exit ends the test program with the tool's
    // standard error, so callers never see a failed run.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(' ')),
               process.readAllStandardError().constData());
    if (output)
        *output = process.readAllStandardOutput();
    return QString::fromLocal8Bit(process.readAllStandardError());
}

QString convert(const QString &from, const QStringList &options, const QString &to)
{
    // ImageMagick's argument order is input, options, then output file; `to` is returned
    // unchanged.
    run(QStringLiteral("convert"), QStringList{from} + options + QStringList{to});
    return to;
}

QImage magick(const QString &path, QRect region, const QStringList &options)
{
    // The crop geometry is WxH+X+Y; for example, a 10 x 4 region at (2, 3) gives "10x4+2+3".
    const QString crop = QStringLiteral("%1x%2+%3+%4").arg(region.width()).arg(region.height()).arg(region.x()).arg(region.y());
    QByteArray pam;
    // [0] takes the first frame. +repage before the crop drops any page offset so the crop is in
    // picture coordinates, and +repage after it leaves the output without one. Depth 16 keeps the
    // precision that the rounding below needs.
    run(QStringLiteral("convert"),
        QStringList{path + "[0]"} + options + QStringList{"+repage", "-crop", crop, "+repage", "-colorspace", "sRGB", "-depth", "16", "pam:-"},
        &pam);
    // ImageMagick's own -depth 8 truncates (412 of 65535 becomes 1): its
    // 16-bit samples are rounded here to the nearest of 255 levels instead.
    // PAM: a text header of "KEY value" lines up to ENDHDR, then the samples,
    // two bytes each, most significant first.
    const qsizetype end = pam.indexOf("ENDHDR\n");
    if (end < 0)
        qFatal("ImageMagick gave no PAM for %s", qPrintable(path));
    int width = 0, height = 0, depth = 0, maximum = 0;
    for (const QByteArray &line : pam.left(end).split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 2 && words[0] == "WIDTH")
            width = words[1].toInt();
        else if (words.size() == 2 && words[0] == "HEIGHT")
            height = words[1].toInt();
        else if (words.size() == 2 && words[0] == "DEPTH")
            depth = words[1].toInt();
        else if (words.size() == 2 && words[0] == "MAXVAL")
            maximum = words[1].toInt();
    }
    // The samples start after the 7 bytes of "ENDHDR\n".
    const auto *samples = reinterpret_cast<const uchar *>(pam.constData() + end + 7);
    // Only 1 to 4 channels at a maximum of 65535 are accepted, and the data must hold width *
    // height * depth two-byte samples.
    if (depth < 1 || depth > 4 || maximum != 65535 || pam.size() - end - 7 < qsizetype(width) * height * depth * 2)
        qFatal("unexpected PAM from ImageMagick for %s", qPrintable(path));
    const auto level = [&samples](int sample) {
        const int value = samples[2 * sample] << 8 | samples[2 * sample + 1];
        // This rounds to the nearest level: 412 gives (412 * 255 + 32767) / 65535 = 2, where
        // truncation gives 1.
        return (value * 255 + 32767) / 65535;
    };
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, samples += 2 * depth) {
            // Depth 1 is grey, 2 is grey with alpha, 3 is RGB and 4 is RGBA; when alpha is present
            // it is the last sample.
            const bool grey = depth <= 2;
            const int alpha = depth == 2 || depth == 4 ? level(depth - 1) : 255;
            image.setPixel(x, y, grey ? qRgba(level(0), level(0), level(0), alpha)
                                      : qRgba(level(0), level(1), level(2), alpha));
        }
    return image;
}

namespace {

bool near(int p, int q, int tolerance)
{
    return qAbs(p - q) <= tolerance;
}

} // namespace

QString difference(const QImage &got, const QImage &want, int tolerance, int alphaTolerance)
{
    if (got.size() != want.size())
        return QStringLiteral("size %1 x %2, expected %3 x %4")
            .arg(got.width()).arg(got.height()).arg(want.width()).arg(want.height());
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
            const bool clear = qAlpha(a) == 0 && qAlpha(b) == 0;
            // Alpha is always compared, colour only where at least one of the two shows. The
            // failing pixels are written as eight hex digits of ARGB, e.g. 80ff0000.
            if (!near(qAlpha(a), qAlpha(b), alphaTolerance)
                || (!clear && !(near(qRed(a), qRed(b), tolerance) && near(qGreen(a), qGreen(b), tolerance) && near(qBlue(a), qBlue(b), tolerance))))
                return QStringLiteral("pixel %1, %2 is %3, expected %4")
                    .arg(x).arg(y)
                    .arg(a, 8, 16, QLatin1Char('0'))
                    .arg(b, 8, 16, QLatin1Char('0'));
        }
    return {};
}

void dirtyTheHeap(unsigned char fill)
{
    std::vector<void *> blocks;
    // Sizes double from 64 bytes to 1 MiB, 15 sizes of four blocks each, which makes 60 blocks.
    // All of them are written before any is freed.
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
