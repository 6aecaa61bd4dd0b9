// A picture library as a build from before the library was a plugin left it:
// C entry points and no plugin metadata. It must never be called.
#include <cstdlib>

extern "C" int picture_interface_version()
{
    std::abort();
}
