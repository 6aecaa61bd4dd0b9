#pragma once

#include <lcms2.h>

#include <memory>
#include <type_traits>

namespace picture {

// Releases a Little CMS handle with the function its kind is released by.
template <auto Release>
struct LcmsRelease
{
    template <typename Pointee>
    void operator()(Pointee *handle) const
    {
        Release(handle);
    }
};

// The one owner of Little CMS handles, so that no path out of a conversion
// leaves a profile, transform or curve behind. Null when Little CMS could
// not make the handle: check before use.
template <typename Pointee, auto Release>
using LcmsHandle = std::unique_ptr<Pointee, LcmsRelease<Release>>;

using LcmsContext = LcmsHandle<std::remove_pointer_t<cmsContext>, cmsDeleteContext>;
using LcmsProfile = LcmsHandle<void, cmsCloseProfile>;
using LcmsTransform = LcmsHandle<void, cmsDeleteTransform>;
using LcmsToneCurve = LcmsHandle<cmsToneCurve, cmsFreeToneCurve>;

} // namespace picture
