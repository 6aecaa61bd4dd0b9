#pragma once

#include <QFile>

#include <memory>

namespace picture {

// `file` opened afresh, at the same place and on the same file even where it
// was renamed or replaced since, for a decoder that outlives the read that
// gave it; null where it is not a file. The two share their place in the
// file: `file` is read no more.
std::unique_ptr<QFile> ownCopy(QIODevice &file);

} // namespace picture
