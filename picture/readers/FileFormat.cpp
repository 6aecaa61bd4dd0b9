#include "FileFormat.h"

#include "ByteReader.h"
#include "Readers.h"

#include <QCoreApplication>

namespace picture {

namespace {

QString readList()
{
    return QCoreApplication::translate("picture",
        "this program reads JPEG, PNG, BMP, GIF, TIFF, WebP, HEIF, AVIF, PPM, PGM, PBM, TGA and ICO pictures.");
}

// An ISO media file (HEIF, AVIF) opens with its "ftyp" box, whose major and
// compatible brands say what it holds.
bool isHeif(const QByteArray &head)
{
    if (head.size() < 16 || head.mid(4, 4) != "ftyp")
        return false;
    // "mif3" heads the compact layout, which the reader names to refuse it.
    static const QByteArrayList Brands = {"heic", "heix", "heim", "heis", "hevc", "hevx",
                                          "mif1", "mif3", "msf1", "avif", "avis"};
    const int end = int(qMin<quint32>(ByteReader(head).u32At(0), quint32(head.size())));
    for (int at = 8; at + 4 <= end; at += at == 8 ? 8 : 4)  // major brand, minor version, compatible brands
        if (Brands.contains(head.mid(at, 4)))
            return true;
    return false;
}

// TGA has no signature: its header is taken for one where every field that
// has few allowed values holds one of them, which text never does.
bool isTga(const QByteArray &head)
{
    if (head.size() < 18)
        return false;
    const auto byte = [&head](int at) { return int(quint8(head.at(at))); };
    const int mapType = byte(1), type = byte(2), mapDepth = byte(7), depth = byte(16);
    const bool sized = (byte(12) || byte(13)) && (byte(14) || byte(15));
    const bool mapped = type == 1 || type == 9;
    const bool mapOk = mapType == 0 || (mapType == 1 && (mapDepth == 15 || mapDepth == 16 || mapDepth == 24 || mapDepth == 32));
    const bool depthOk = mapped ? mapType == 1 && (depth == 8 || depth == 16)
                         : type == 2 || type == 10 ? depth == 15 || depth == 16 || depth == 24 || depth == 32
                         : (type == 3 || type == 11) && (depth == 8 || depth == 16);
    return sized && mapOk && depthOk && (byte(17) & 0xC0) == 0;
}

// Icons and cursors share a layout: reserved 0, type 1 (icon) or 2 (cursor), a count.
bool isIconLayout(const QByteArray &head, char type)
{
    return head.size() >= 6 && head.startsWith(QByteArray("\0\0", 2)) && head.at(2) == type && head.at(3) == 0
           && (head.at(4) || head.at(5));
}

// Formats recognised only to be named in the refusal, so that a user who picks
// one learns what it is rather than that it is "not a picture". Qt and its
// plugins read some of them, but their readers accept almost any bytes as a
// picture and have not been checked for what they show of a damaged file.
struct Named
{
    QByteArray magic;
    const char *what;  // with its article
};

QString namedFormat(const QByteArray &head)
{
    static const Named Formats[] = {
        {QByteArray("\0\0\0\x0CjP  \r\n\x87\n", 12), QT_TRANSLATE_NOOP("picture", "a JPEG 2000 picture")},
        {QByteArray("\xFF\x4F\xFF\x51", 4), QT_TRANSLATE_NOOP("picture", "a JPEG 2000 picture")},
        {QByteArray("\0\0\0\x0CJXL \r\n\x87\n", 12), QT_TRANSLATE_NOOP("picture", "a JPEG XL picture")},
        {QByteArray("\xFF\x0A", 2), QT_TRANSLATE_NOOP("picture", "a JPEG XL picture")},
        {"8BPS", QT_TRANSLATE_NOOP("picture", "a Photoshop picture")},
        {"icns", QT_TRANSLATE_NOOP("picture", "an ICNS picture")},
        {"/* XPM */", QT_TRANSLATE_NOOP("picture", "an XPM picture")},
        {"qoif", QT_TRANSLATE_NOOP("picture", "a QOI picture")},
        {"DDS ", QT_TRANSLATE_NOOP("picture", "a DDS picture")},
    };
    for (const Named &format : Formats)
        if (head.startsWith(format.magic))
            return QCoreApplication::translate("picture", format.what);

    if (isIconLayout(head, 2))
        return QCoreApplication::translate("picture", "a cursor (CUR), not a picture");
    return {};
}

} // namespace

FileFormat FileFormat::of(const QByteArray &head)
{
    if (head.startsWith("\xFF\xD8\xFF"))
        return {readJpeg, {}, readJpegReduced};
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return {readPng, {}};
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return {readGif, {}};
    if (head.startsWith("BM"))
        return {readBmp, {}};
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4))
        || head.startsWith(QByteArray("II+\0", 4)) || head.startsWith(QByteArray("MM\0+", 4)))
        return {readTiff, {}};
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return {readWebp, {}, readWebpReduced};
    if (isHeif(head))
        return {readHeif, {}};
    if (isIconLayout(head, 1))
        return {readIco, {}};
    // PBM, PGM, PPM: "P1" to "P6", then white space or a comment.
    if (head.size() >= 3 && head.at(0) == 'P' && head.at(1) >= '1' && head.at(1) <= '6'
        && QByteArrayView(" \t\r\n\v\f#").contains(head.at(2)))
        return {readNetpbm, {}};
    const QString named = namedFormat(head);
    if (!named.isEmpty())
        return {nullptr, QCoreApplication::translate("picture", "it is %1; %2").arg(named, readList())};
    if (isTga(head))
        return {readTga, {}};
    return {nullptr,
        QCoreApplication::translate("picture", "it is not a picture in a format this program reads; %1")
            .arg(readList())};
}

} // namespace picture
