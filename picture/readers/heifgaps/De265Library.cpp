#include "De265Library.h"

namespace picture {

const De265Library *De265Library::load(QString &why)
{
    // The soname libde265-0 installs.
    return loadOnce<De265Library>("de265", 0, why);
}

} // namespace picture
