#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <vector>

namespace picture {

// A part of a picture zoomed out, as picture viewers show it: each pixel the
// average of the picture's pixels it covers, each weighted by how much of it
// it covers and by its opacity, taken on the 8-bit sRGB values shown.
//
// The source comes in bands of rows, top to bottom, so that a picture too
// large to hold whole is averaged as it is read. It may be the picture read
// at a reduced scale, each source pixel standing for `reduction` ×
// `reduction` of the picture's (the last row and column for what is left),
// as a JPEG decodes at an eighth: each then weighs by the area it stands for.
// Turned or mirrored upright, such a picture may have that short row or
// column first: its grid then starts `lead` of the picture's pixels above
// and left of the picture, outside which nothing counts.
class AreaAverage
{
public:
    // `whole`: the picture's size; `scaled`: its size zoomed out, no larger
    // on either side; `part`: the part of the scaled picture wanted, within it.
    AreaAverage(QSize whole, QSize scaled, const QRect &part, int reduction = 1, QPoint lead = {});

    // The source pixels the part covers, in the source's own pixels.
    QRect needed() const { return m_needed; }
    // Adds source rows, Format_ARGB32, whose top-left is the source pixel
    // `at`: at least needed()'s columns; bands come in order, and together
    // they cover needed()'s rows.
    void add(const QImage &band, QPoint at);
    // The part, Format_ARGB32, once every needed row is added.
    QImage result() const { return m_result; }

private:
    // How the source pixels along one side fall into the scaled pixels: the
    // scaled pixel `first + j` averages the source pixels from `from[j]` on,
    // weighing each by the matching entry of `weights` from `at[j]` on.
    struct Side
    {
        int first = 0;
        std::vector<int> from, count, at;
        std::vector<float> weights;
        Side(int whole, int scaled, int partFrom, int partTo, int reduction, int lead);
        int sourceFrom() const { return from.front(); }
        int sourceTo() const { return from.back() + count.back(); }
    };
    void addWhole(const uchar *pixel);
    void addWholeRows();
    void finishRow();

    Side m_columns, m_rows;
    QRect m_needed;
    // The weighted sums of the scaled row under way and of the next, which
    // a source row straddling both adds to: premultiplied blue, green, red,
    // then alpha, for each source column.
    std::vector<float> m_sums, m_nextSums;
    // Opaque source rows wholly in the scaled row under way, added up as
    // they are, at most as many as 16 bits hold.
    static constexpr int MostWholeRows = 65535 / 255;
    std::vector<std::uint16_t> m_wholeRows;
    int m_wholeCount = 0;
    float m_fullWeight;  // the weight of a source row wholly in a scaled row
    int m_row = 0;  // the part's row under way
    QImage m_result;
};

} // namespace picture
