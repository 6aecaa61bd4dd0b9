// A picture library from another build of the program: of interface version
// FAKE_INTERFACE_VERSION, or from before libraries had one where it is not
// defined. Its picture_load must never be called.
#include "PictureInput.h"

#include <cstdlib>

void picture_load(const QString &, const QRect &, const std::atomic<bool> *, const picture::ZoomedOut *,
                  picture::Loaded &)
{
    std::abort();
}

#ifdef FAKE_INTERFACE_VERSION
int picture_interface_version()
{
    return FAKE_INTERFACE_VERSION;
}
#endif
