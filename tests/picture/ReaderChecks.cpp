#include "ReaderChecks.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <lcms2.h>

#include <cstdlib>

namespace readerchecks {

bool run(const QString &program, const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(' ') << "failed:" << process.readAllStandardError();
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

QImage magick(const QString &path, QRect region, const QStringList &options)
{
    const QString crop = QStringLiteral("%1x%2+%3+%4").arg(region.width()).arg(region.height()).arg(region.x()).arg(region.y());
    QByteArray rgba;
    if (!run(QStringLiteral("convert"),
             QStringList{path} + options + QStringList{"-crop", crop, "+repage", "-depth", "8", "rgba:-"}, &rgba))
        return {};
    if (rgba.size() != qsizetype(region.width()) * region.height() * 4) {
        qWarning() << "ImageMagick gave" << rgba.size() << "bytes for" << region;
        return {};
    }
    QImage image(region.size(), QImage::Format_ARGB32);
    const auto *p = reinterpret_cast<const uchar *>(rgba.constData());
    for (int y = 0; y < region.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < region.width(); ++x, p += 4)
            line[x] = qRgba(p[0], p[1], p[2], p[3]);
    }
    return image;
}

int maxDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return -1;
    const QImage ca = a.convertToFormat(QImage::Format_ARGB32);
    const QImage cb = b.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int y = 0; y < ca.height(); ++y) {
        const auto *la = reinterpret_cast<const QRgb *>(ca.constScanLine(y));
        const auto *lb = reinterpret_cast<const QRgb *>(cb.constScanLine(y));
        for (int x = 0; x < ca.width(); ++x) {
            worst = std::max(worst, std::abs(qAlpha(la[x]) - qAlpha(lb[x])));
            if (qAlpha(la[x]) == 0 && qAlpha(lb[x]) == 0)
                continue;
            worst = std::max({worst, std::abs(qRed(la[x]) - qRed(lb[x])), std::abs(qGreen(la[x]) - qGreen(lb[x])),
                              std::abs(qBlue(la[x]) - qBlue(lb[x]))});
        }
    }
    return worst;
}

picture::StoredPicture read(Reader reader, const QString &path, QSize shown, QString &error)
{
    picture::StoredPicture stored;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return stored;
    }
    error = reader(file, shown, stored);
    return stored;
}

long residentKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

namespace {

QByteArray saved(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    QByteArray bytes;
    if (profile && cmsSaveProfileToMem(profile, nullptr, &size)) {
        bytes.resize(size);
        cmsSaveProfileToMem(profile, bytes.data(), &size);
    }
    if (profile)
        cmsCloseProfile(profile);
    return bytes;
}

} // namespace

QByteArray srgbProfile()
{
    return saved(cmsCreate_sRGBProfile());
}

QByteArray proPhotoProfile()
{
    const cmsCIExyYTRIPLE rgb{{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};
    cmsToneCurve *curve = cmsBuildGamma(nullptr, 1.8);
    cmsToneCurve *curves[3] = {curve, curve, curve};
    const QByteArray bytes = saved(cmsCreateRGBProfile(cmsD50_xyY(), &rgb, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

} // namespace readerchecks
