#include "ChannelTables.h"

#include "LcmsHandle.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace picture {

namespace {

using Indices = int __attribute__((vector_size(16)));

// Linear light to sRGB's 8-bit levels, by sRGB's own curve. Steps of
// 1/16383 are a tenth of a level where the curve is steepest, near black,
// and the table stays in the processor's nearest cache.
constexpr int EncodingSteps = 16383;

const std::array<uchar, EncodingSteps + 1> &encoding()
{
    static const std::array<uchar, EncodingSteps + 1> table = [] {
        std::array<uchar, EncodingSteps + 1> levels{};
        for (int i = 0; i <= EncodingSteps; ++i) {
            const double light = double(i) / EncodingSteps;
            const double level = light <= 0.0031308 ? 12.92 * light : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
            levels[size_t(i)] = uchar(std::lround(std::clamp(level, 0.0, 1.0) * 255));
        }
        return levels;
    }();
    return table;
}

// 16-bit samples are looked up between nodes 16 levels apart: the profiles'
// curves are smooth enough that the straight line between two of them is
// off by far less than a level.
constexpr int DeepNodes = 4097;

// How far out of sRGB's range, below black or above white, a profile's light
// may reach: ProPhoto's primaries, the widest in use, reach about 1 beyond.
constexpr float MostOutOfRange = 8.0f;

// How far apart the tables' sums and Little CMS's own conversion may lie, in
// linear light: rounding of single floats, a hundredth of a level at black.
constexpr float Agreement = 2e-6f;

// sRGB's primaries and white with a straight line for a curve: the light the
// channel tables add up, before sRGB's own curve is applied to the sum.
LcmsProfile linearSrgb(cmsContext context)
{
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    const LcmsToneCurve straight(cmsBuildGamma(context, 1.0));
    if (!straight)
        return nullptr;
    cmsToneCurve *curves[3] = {straight.get(), straight.get(), straight.get()};
    return LcmsProfile(cmsCreateRGBProfileTHR(context, &white, &primaries, curves));
}

} // namespace

ChannelTables::ChannelTables(int channels, bool deep)
    : m_channels(channels), m_deep(deep), m_entries(deep ? DeepNodes : 256)
{
}

std::optional<ChannelTables> ChannelTables::make(cmsContext context, cmsHPROFILE source, cmsUInt32Number intent,
                                                 bool grey, bool deep)
{
    const LcmsProfile linear = linearSrgb(context);
    if (!linear)
        return std::nullopt;
    // Unoptimised, in floating point: every node goes through the profile's
    // own curves and matrix, and the light may leave sRGB's range until the
    // sum is clipped.
    const LcmsTransform toLinear(cmsCreateTransformTHR(context, source, grey ? TYPE_GRAY_FLT : TYPE_RGB_FLT, linear.get(),
                                                       TYPE_RGB_FLT, intent, cmsFLAGS_NOOPTIMIZE));
    if (!toLinear)
        return std::nullopt;
    return fromLight(toLinear.get(), grey ? 1 : 3, deep);
}

std::optional<ChannelTables> ChannelTables::fromLight(cmsHTRANSFORM toLinear, int channels, bool deep)
{
    ChannelTables tables(channels, deep);
    const int entries = tables.m_entries;
    // Each channel's nodes alone, the others at zero.
    std::vector<float> samples(size_t(channels * entries * channels), 0.0f);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < entries; ++i)
            samples[size_t((c * entries + i) * channels + c)] = float(i) / float(entries - 1);
    std::vector<float> light(size_t(channels * entries * 3));
    cmsDoTransform(toLinear, samples.data(), light.data(), cmsUInt32Number(channels * entries));
    tables.m_light.resize(size_t(channels * entries));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < entries; ++i) {
            const float *rgb = &light[size_t((c * entries + i) * 3)];
            // A broken profile's curve can give no number at all, which no
            // table index could be made of.
            if (!std::isfinite(rgb[0]) || !std::isfinite(rgb[1]) || !std::isfinite(rgb[2]))
                return std::nullopt;
            // Black's own light, where a profile lifts it, is counted once: in the first channel's table.
            const float *black = c == 0 ? nullptr : &light[0];
            tables.m_light[size_t(c * entries + i)] =
                Light{rgb[0] - (black ? black[0] : 0), rgb[1] - (black ? black[1] : 0), rgb[2] - (black ? black[2] : 0), 0};
        }
    if (channels > 1 && !tables.agreesWith(toLinear))
        return std::nullopt;
    if (!tables.indexLevels())
        return std::nullopt;
    return tables;
}

bool ChannelTables::agreesWith(cmsHTRANSFORM toLinear) const
{
    const int entries = m_entries;
    // A sum only if Little CMS agrees on mixed colours too: a lattice of
    // every channel's ends and four steps between, and colours off it.
    std::vector<quint16> mixed;
    const auto node = [entries](int step) { return quint16(step * (entries - 1) / 5); };
    for (int r = 0; r <= 5; ++r)
        for (int g = 0; g <= 5; ++g)
            for (int b = 0; b <= 5; ++b)
                mixed.insert(mixed.end(), {node(r), node(g), node(b)});
    mixed.insert(mixed.end(), {quint16(entries / 7), quint16(entries / 3), quint16(entries * 9 / 10),
                               quint16(entries - 2), 1, quint16(entries / 2 + 1)});
    const int count = int(mixed.size()) / 3;
    std::vector<float> in(mixed.size());
    for (size_t i = 0; i < mixed.size(); ++i)
        in[i] = float(mixed[i]) / float(entries - 1);
    std::vector<float> direct(mixed.size());
    cmsDoTransform(toLinear, in.data(), direct.data(), cmsUInt32Number(count));
    for (int p = 0; p < count; ++p) {
        const Light light = sum(&mixed[size_t(p * 3)]);
        for (int c = 0; c < 3; ++c)
            if (!(std::abs(light[c] - direct[size_t(p * 3 + c)]) <= Agreement))
                return false;
    }
    return true;
}

bool ChannelTables::indexLevels()
{
    // How dark and how bright a sum can be, out of sRGB's range included.
    float lowest = 0, highest = 0;
    for (int c = 0; c < m_channels; ++c) {
        const auto own = m_light.begin() + c * m_entries;
        float low = own[0][0], high = own[0][0];
        for (auto light = own; light != own + m_entries; ++light)
            for (int k = 0; k < 3; ++k) {
                low = std::min(low, (*light)[k]);
                high = std::max(high, (*light)[k]);
            }
        lowest += low;
        highest += high;
    }
    // A profile made to give light far out of range would make a table as
    // large: Little CMS converts by it instead.
    if (lowest < -MostOutOfRange || highest > 1 + MostOutOfRange)
        return false;
    const auto &inRange = encoding();
    const int below = int(std::ceil(-std::min(lowest, 0.0f) * EncodingSteps)) + 1;
    const int above = int(std::ceil((std::max(highest, 1.0f) - 1) * EncodingSteps)) + 2;
    m_levels.assign(size_t(below), 0);
    m_levels.insert(m_levels.end(), inRange.begin(), inRange.end());
    m_levels.insert(m_levels.end(), size_t(above), 255);
    // The tables now add up to the index of the level itself: scaled by
    // the steps, and in the first channel's, the levels below black and
    // the half step that rounds.
    for (Light &light : m_light)
        light *= float(EncodingSteps);
    for (int i = 0; i < m_entries; ++i)
        m_light[size_t(i)] += Light{below + 0.5f, below + 0.5f, below + 0.5f, 0};
    return true;
}

ChannelTables::Light ChannelTables::sum(const quint16 *nodes) const
{
    Light light = m_light[nodes[0]];
    for (int c = 1; c < m_channels; ++c)
        light += m_light[size_t(c * m_entries + nodes[c])];
    return light;
}

template <typename Sample>
void ChannelTables::convertRow(const Sample *in, QRgb *out, int width) const
{
    const uchar *levels = m_levels.data();
    const Light *table = m_light.data();
    const int entries = m_entries;
    // Held here, as the pixels written might otherwise be this object's own.
    const bool grey = m_channels == 1;
    // One channel's share of the index: its level's entry, or between two nodes.
    const auto share = [table, entries](int channel, uint sample) {
        const Light *own = table + channel * entries;
        if constexpr (sizeof(Sample) == 1) {
            return own[sample];
        } else {
            const float at = float(sample) * (float(DeepNodes - 1) / 65535.0f);
            const int below = std::min(int(at), DeepNodes - 2);
            const float beyond = at - float(below);
            return own[below] + (own[below + 1] - own[below]) * beyond;
        }
    };
    for (int x = 0; x < width; ++x, in += 4) {
        // ARGB32's bytes lie blue first; RGBA64's halfwords red first.
        const uint red = sizeof(Sample) == 1 ? in[2] : in[0];
        const uint blue = sizeof(Sample) == 1 ? in[0] : in[2];
        const uint alpha = sizeof(Sample) == 1 ? in[3] : (uint(in[3]) * 255 + 32767) / 65535;
        const Light index = grey ? share(0, sizeof(Sample) == 1 ? blue : red)
                                 : share(0, red) + share(1, in[1]) + share(2, blue);
        const Indices at = __builtin_convertvector(index, Indices);
        out[x] = (alpha << 24) | (uint(levels[at[0]]) << 16) | (uint(levels[at[1]]) << 8) | levels[at[2]];
    }
}

void ChannelTables::convert(const QImage &in, uchar *out, qsizetype outStride, int top, int bottom) const
{
    for (int y = top; y < bottom; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out + y * outStride);
        if (m_deep)
            convertRow(reinterpret_cast<const quint16 *>(in.constScanLine(y)), line, in.width());
        else
            convertRow(in.constScanLine(y), line, in.width());
    }
}

} // namespace picture
