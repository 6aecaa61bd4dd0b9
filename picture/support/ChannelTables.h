#pragma once

#include <QImage>

#include <lcms2.h>

#include <optional>
#include <vector>

namespace picture {

// A conversion to sRGB made of one table a channel. Where a profile is a
// curve per channel followed by a matrix (every matrix profile: the ones
// cameras and phones embed, and the ones made from PNG's and HEIF's numbers)
// the light a pixel gives is the sum of what each of its samples gives alone,
// so three look-ups and two additions give the index of its sRGB levels in
// one more table; Little CMS fills the tables itself, in floating point, by
// the profile's own curves, matrix and intent.
// A 12-megapixel photo converts this way in tens of milliseconds, where
// going through the profile pixel by pixel took seconds.
class ChannelTables
{
public:
    // The tables of `source`, a grey or RGB profile, converting by `intent`,
    // for samples of 8 bits or, `deep`, of 16; none where its conversion is
    // not the sum of its channels (a table profile) or cannot be made.
    static std::optional<ChannelTables> make(cmsContext context, cmsHPROFILE source, cmsUInt32Number intent, bool grey,
                                             bool deep);

    // Rows [top, bottom) of `in`, Format_ARGB32 (grey in its blue byte) or,
    // deep, Format_RGBA64 (grey in its red halfword), into the same rows of
    // `out`, the bits of a Format_ARGB32 picture as large, in sRGB with the
    // stored transparency. Threads may convert rows of their own at once.
    void convert(const QImage &in, uchar *out, qsizetype outStride, int top, int bottom) const;

private:
    // Red, green and blue, and a lane unused, added a pixel at a time: linear
    // light while the tables are made, then the index of its sRGB level.
    using Light = float __attribute__((vector_size(16)));

    ChannelTables(int channels, bool deep);
    // The tables of `toLinear`, a floating-point transform from the
    // channels' samples to linear sRGB.
    static std::optional<ChannelTables> fromLight(cmsHTRANSFORM toLinear, int channels, bool deep);
    // The light of the channels' nodes, added up.
    Light sum(const quint16 *nodes) const;
    // Whether the sums agree with the transform on mixed colours.
    bool agreesWith(cmsHTRANSFORM toLinear) const;
    // Turns the tables from light into the index of its sRGB level in
    // m_levels, so that a pixel's sum is that index as it stands.
    bool indexLevels();
    template <typename Sample>
    void convertRow(const Sample *in, QRgb *out, int width) const;

    int m_channels;
    bool m_deep;
    int m_entries;                // a channel's table: every 8-bit level, or 16-bit nodes to interpolate
    std::vector<Light> m_light;   // the channels' tables one after the other; the first holds black's light too
    std::vector<uchar> m_levels;  // sRGB's levels, from the darkest sum to the brightest
};

} // namespace picture
