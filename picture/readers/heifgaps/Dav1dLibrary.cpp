#include "Dav1dLibrary.h"

namespace picture {

const Dav1dLibrary *Dav1dLibrary::load(QString &why)
{
    // The soname libdav1d6 installs; its ABI is stable within it.
    return loadOnce<Dav1dLibrary>("dav1d", 6, why);
}

} // namespace picture
