#pragma once

#include "StoredPicture.h"

#include <QSize>
#include <QString>

class QIODevice;

// One reader per family of formats. Each reads the open file from its start,
// fills `out` with what covers the upright `shown` corner and returns an empty
// text, or returns why it cannot ("the file is incomplete: ...", "the TIFF
// picture in it is damaged (...)"); the caller puts the file's name before it.
// No pixel a reader gives comes from memory it did not write, a damaged file
// is refused rather than shown, and no file costs more than MemoryBudget to
// read or refuse, whatever its header claims.
namespace picture {

constexpr qint64 MemoryBudget = 64 * 1024 * 1024;
// The most pixels a reader accepts where it must decode, or pass over, the
// whole picture to show its corner: beyond that the time grows past what a
// click should cost. Readers that stream may accept more within the budget.
constexpr qint64 MaxPixels = 100'000'000;

QString readJpeg(QIODevice &file, QSize shown, StoredPicture &out);
QString readPng(QIODevice &file, QSize shown, StoredPicture &out);
QString readGif(QIODevice &file, QSize shown, StoredPicture &out);
QString readBmp(QIODevice &file, QSize shown, StoredPicture &out);
QString readTiff(QIODevice &file, QSize shown, StoredPicture &out);
QString readWebp(QIODevice &file, QSize shown, StoredPicture &out);
QString readHeif(QIODevice &file, QSize shown, StoredPicture &out);

} // namespace picture
