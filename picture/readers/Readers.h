#pragma once

#include "MemoryRule.h"
#include "StoredPicture.h"

#include <QRect>
#include <QString>

class QIODevice;

// One reader per family of formats. Each reads the open file from its start,
// fills `out` with what covers the upright part `wanted` (moved within the
// picture as uprightPart() moves it) and returns an empty text, or returns why it cannot ("the file is incomplete: ...", "the TIFF
// picture in it is damaged (...)"); the caller puts the file's name before it.
// No pixel a reader gives comes from memory it did not write, a damaged file
// is refused rather than shown, and every reader asks MemoryRule before it
// allocates what a header claims.
namespace picture {

QString readJpeg(QIODevice &file, const QRect &wanted, StoredPicture &out);
QString readPng(QIODevice &file, const QRect &wanted, StoredPicture &out);
QString readGif(QIODevice &file, const QRect &wanted, StoredPicture &out);
QString readBmp(QIODevice &file, const QRect &wanted, StoredPicture &out);
QString readNetpbm(QIODevice &file, const QRect &wanted, StoredPicture &out);
QString readTga(QIODevice &file, const QRect &wanted, StoredPicture &out);
QString readIco(QIODevice &file, const QRect &wanted, StoredPicture &out);
QString readTiff(QIODevice &file, const QRect &wanted, StoredPicture &out);
QString readWebp(QIODevice &file, const QRect &wanted, StoredPicture &out);
QString readHeif(QIODevice &file, const QRect &wanted, StoredPicture &out);

// The whole picture at a reduced scale (FileFormat::readReduced), from the
// formats whose decoders give one: JPEG at a half, a quarter or an eighth,
// WebP at any power of two that divides its sides.
QString readJpegReduced(QIODevice &file, int reduction, StoredPicture &out);
QString readWebpReduced(QIODevice &file, int reduction, StoredPicture &out);

} // namespace picture
