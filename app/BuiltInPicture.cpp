/*
 * Wraps the embedded pixel array as a 32-bit RGB image whose rows lie BuiltInWidth elements apart.
 */
#include "BuiltInPicture.h"

#include "BuiltInPixels.h"

QImage BuiltInPicture::image()
{
    return QImage(reinterpret_cast<const uchar *>(BuiltInPixels), BuiltInWidth, BuiltInHeight,
                  BuiltInWidth * int(sizeof(BuiltInPixels[0])), QImage::Format_RGB32);
}
