#pragma once

#include "PictureInput.h"

// Picture input as the program reaches it. Its library, and the format
// libraries behind it, are loaded on the first image input: loaded at start
// they would cost every start time and memory, though most sessions may never
// open a file.
class PictureInputModule
{
public:
    // picture::load of the upright part `wanted` through the library, of the
    // picture zoomed out where `zoom` is given. Where
    // the library cannot be loaded, the file is refused with the loader's
    // reason.
    static picture::Loaded load(const QString &path, const QRect &wanted, const std::atomic<bool> *stop = nullptr,
                                const picture::ZoomedOut *zoom = nullptr);
};
