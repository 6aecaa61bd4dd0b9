#include "Reference.h"

#include <QProcess>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace reference {

namespace {

QByteArray runForOutput(const QString &program, const QStringList &arguments, QString *errors)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(' ')),
               process.readAllStandardError().constData());
    *errors = QString::fromLocal8Bit(process.readAllStandardError());
    return process.readAllStandardOutput();
}

} // namespace

QString run(const QString &program, const QStringList &arguments)
{
    QString errors;
    runForOutput(program, arguments, &errors);
    return errors;
}

QImage magick(const QString &path, const QStringList &options, QSize shown)
{
    const QString crop = QStringLiteral("%1x%2+0+0").arg(shown.width()).arg(shown.height());
    QString errors;
    const QByteArray pam = runForOutput(
        QStringLiteral("convert"),
        QStringList{path + "[0]"} + options + QStringList{"+repage", "-crop", crop, "+repage", "-depth", "8", "pam:-"}, &errors);
    // PAM: a text header of "KEY value" lines up to ENDHDR, then the samples.
    const qsizetype end = pam.indexOf("ENDHDR\n");
    if (end < 0)
        qFatal("ImageMagick gave no PAM for %s", qPrintable(path));
    int width = 0, height = 0, depth = 0;
    for (const QByteArray &line : pam.left(end).split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() == 2 && words[0] == "WIDTH")
            width = words[1].toInt();
        else if (words.size() == 2 && words[0] == "HEIGHT")
            height = words[1].toInt();
        else if (words.size() == 2 && words[0] == "DEPTH")
            depth = words[1].toInt();
    }
    const auto *samples = reinterpret_cast<const uchar *>(pam.constData() + end + 7);
    if (depth < 1 || depth > 4 || pam.size() - end - 7 < qsizetype(width) * height * depth)
        qFatal("unexpected PAM from ImageMagick for %s", qPrintable(path));
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, samples += depth) {
            const bool grey = depth <= 2;
            const int alpha = depth == 2 || depth == 4 ? samples[depth - 1] : 255;
            image.setPixel(x, y, grey ? qRgba(samples[0], samples[0], samples[0], alpha)
                                      : qRgba(samples[0], samples[1], samples[2], alpha));
        }
    return image;
}

QString difference(const QImage &got, const QImage &want, int tolerance)
{
    if (got.size() != want.size())
        return QStringLiteral("size %1 x %2, expected %3 x %4")
            .arg(got.width()).arg(got.height()).arg(want.width()).arg(want.height());
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
            const bool clear = qAlpha(a) == 0 && qAlpha(b) == 0;
            const auto near = [tolerance](int p, int q) { return qAbs(p - q) <= tolerance; };
            if (qAlpha(a) != qAlpha(b)
                || (!clear && !(near(qRed(a), qRed(b)) && near(qGreen(a), qGreen(b)) && near(qBlue(a), qBlue(b)))))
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
