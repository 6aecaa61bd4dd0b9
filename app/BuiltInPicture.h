#pragma once

#include <QImage>

// The picture the source box shows at start, resources/nebula.jpg, kept as the
// pixels Qt decodes from it (see resources/embed_picture.cpp).
class BuiltInPicture
{
public:
    // Refers to pixels stored in the program: nothing is decoded or copied.
    static QImage image();
};
