/*
 * Builds ICC profiles in memory with Little CMS from a white point, primaries and one tone curve,
 * returning their bytes; each lcms handle here is held by an LcmsHandle, so it is released on
 * every return.
 */
#include "RgbProfile.h"

#include "LcmsHandle.h"

#include <array>

namespace picture {
namespace {

LcmsToneCurve toneCurve(double gamma)
{
    if (gamma == SrgbCurve) {
        // IEC 61966-2-1: Y = ((X + 0.055) / 1.055)^2.4 above 0.04045, X / 12.92 below.
        const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
        // Parametric type 4 takes gamma, a, b, c, d: (a·X + b)^gamma at or above d, c·X below,
        // which these numbers make the sRGB curve.
        return LcmsToneCurve(cmsBuildParametricToneCurve(nullptr, 4, srgb));
    }
    return LcmsToneCurve(cmsBuildGamma(nullptr, gamma));
}

QByteArray saved(const LcmsProfile &profile)
{
    cmsUInt32Number size = 0;
    // The first call, with no buffer, only reports the size; the second fills an array of that
    // size.
    if (!profile || !cmsSaveProfileToMem(profile.get(), nullptr, &size) || size == 0)
        return {};
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size))
        return {};
    return bytes;
}

bool usable(double gamma)
{
    // SrgbCurve is 0, which the range would refuse, so it is let through by name; any other gamma
    // outside 0.05 to 20 gives no profile.
    return gamma == SrgbCurve || (gamma > 0.05 && gamma < 20.0);
}

} // namespace

Chromaticities srgbChromaticities()
{
    return {0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
}

QByteArray rgbProfile(const Chromaticities &c, double gamma)
{
    const LcmsToneCurve curve = toneCurve(gamma);
    if (!usable(gamma) || !curve || c.whiteY <= 0 || c.redY <= 0 || c.greenY <= 0 || c.blueY <= 0)
        return {};
    const cmsCIExyY white{c.whiteX, c.whiteY, 1.0};
    const cmsCIExyYTRIPLE primaries{{c.redX, c.redY, 1.0}, {c.greenX, c.greenY, 1.0}, {c.blueX, c.blueY, 1.0}};
    std::array<cmsToneCurve *, 3> curves{curve.get(), curve.get(), curve.get()};
    // lcms refuses primaries that do not span a colour space (returns null).
    return saved(LcmsProfile(cmsCreateRGBProfile(&white, &primaries, curves.data())));
}

QByteArray greyProfile(double whiteX, double whiteY, double gamma)
{
    const LcmsToneCurve curve = toneCurve(gamma);
    if (!usable(gamma) || !curve || whiteY <= 0)
        return {};
    const cmsCIExyY white{whiteX, whiteY, 1.0};
    return saved(LcmsProfile(cmsCreateGrayProfile(&white, curve.get())));
}

} // namespace picture
