#pragma once

#include "MemoryRule.h"
#include "StoredPicture.h"

#include <QSize>
#include <QString>

class QIODevice;

// One reader per family of formats. Each reads the open file from its start,
// fills `out` with what covers the upright `shown` corner and returns an empty
// text, or returns why it cannot ("the file is incomplete: ...", "the TIFF
// picture in it is damaged (...)"); the caller puts the file's name before it.
// No pixel a reader gives comes from memory it did not write, a damaged file
// is refused rather than shown, and every reader asks MemoryRule before it
// allocates what a header claims.
namespace picture {

QString readJpeg(QIODevice &file, QSize shown, StoredPicture &out);
QString readPng(QIODevice &file, QSize shown, StoredPicture &out);
QString readGif(QIODevice &file, QSize shown, StoredPicture &out);
QString readBmp(QIODevice &file, QSize shown, StoredPicture &out);
QString readTiff(QIODevice &file, QSize shown, StoredPicture &out);
QString readWebp(QIODevice &file, QSize shown, StoredPicture &out);
QString readHeif(QIODevice &file, QSize shown, StoredPicture &out);

} // namespace picture
