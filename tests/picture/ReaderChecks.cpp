/*
 * Implements the reader-test helpers. read opens a file and hands it to one reader for the
 * top-left region. differenceBetween compares two reads, first by refusal message and then by
 * pixels. The /proc readers give resident memory and bytes read, and refusedCheaply uses them to
 * check that a bad file is turned away without a large allocation.
 */
#include "ReaderChecks.h"

#include <QFile>

namespace readerchecks {

Read read(Reader reader, const QString &path, QSize shown)
{
    Read result;
    QFile file(path);
    // A file that cannot be opened is recorded as a refusal with Qt's error text, so it compares
    // like a reader's own refusal.
    if (!file.open(QIODevice::ReadOnly))
        result.error = file.errorString();
    else
        result.error = reader(file, QRect(QPoint(0, 0), shown), result.stored);
    return result;
}

namespace {

QString differenceBetween(const QString &firstError, const QImage &first, const QString &againError, const QImage &again)
{
    // A change of message is reported before any pixels are looked at.
    if (againError != firstError)
        return QStringLiteral("refused with \"%1\", first with \"%2\"").arg(againError, firstError);
    if (again == first)
        return {};
    // With tolerance 0 this names the first differing pixel. difference checks only size and pixel
    // values, so images it finds alike yet unequal get the generic message.
    const QString where = reference::difference(again, first, 0);
    return where.isEmpty() ? QStringLiteral("the pictures differ") : where;
}

} // namespace

QString differenceBetween(const Read &first, const Read &again)
{
    return differenceBetween(first.error, first.stored.pixels, again.error, again.stored.pixels);
}

QString differenceBetween(const picture::Loaded &first, const picture::Loaded &again)
{
    return differenceBetween(first.error, first.picture, again.error, again.picture);
}

namespace {

// The number after `field` in one of this process's /proc files of
// "name: value" lines, or -1.
qint64 procValue(const QString &file, const char *field)
{
    QFile values(QStringLiteral("/proc/self/") + file);
    if (!values.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : values.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

long residentKiB(const char *field)
{
    return long(procValue(QStringLiteral("status"), field));
}

qint64 bytesRead()
{
    return procValue(QStringLiteral("io"), "rchar");
}

bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 to clear_refs resets the kernel's peak resident size (VmHWM), so a later VmHWM
    // read covers only what followed.
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

QString refusedCheaply(const QString &path, QSize shown, const QString &reason)
{
    picture::Loaded loaded;
    const long growth = peakGrowthKiB([&] { loaded = picture::load(path, shown); });
    if (!loaded.picture.isNull())
        return QStringLiteral("not refused");
    // The message must both name the file and contain the given reason; a refusal for any other
    // cause is reported with its text.
    if (!loaded.error.contains(path) || !loaded.error.contains(reason))
        return QStringLiteral("refused as \u201C%1\u201D").arg(loaded.error);
    // A growth of -1 means the peak could not be reset; 2 * 1024 KiB is the 2 MiB limit.
    if (growth < 0 || growth >= 2 * 1024)
        return QStringLiteral("refused at a peak growth of %1 KiB").arg(growth);
    return {};
}

} // namespace readerchecks
