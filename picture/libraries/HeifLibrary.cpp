#include "HeifLibrary.h"

namespace picture {

const HeifLibrary *HeifLibrary::load(QString &why)
{
    // The soname libheif1 installs; its ABI is stable within it.
    return loadOnce<HeifLibrary>("heif", 1, why);
}

} // namespace picture
