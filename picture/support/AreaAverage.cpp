#include "AreaAverage.h"

#include <algorithm>
#include <cmath>

namespace picture {

namespace {

// A source pixel that a scaled pixel's edge only grazes, by rounding, adds nothing.
constexpr double Grazing = 1e-9;

bool opaque(const uchar *pixel, int count)
{
    uchar all = 255;
    for (int i = 0; i < count; ++i)
        all &= pixel[4 * i + 3];
    return all == 255;
}

} // namespace

AreaAverage::Side::Side(int whole, int scaled, int partFrom, int partTo, int reduction, int lead)
    : first(partFrom)
{
    Q_ASSERT(scaled > 0 && scaled <= whole && qint64(reduction) * scaled <= whole);
    Q_ASSERT(lead >= 0 && lead < reduction);
    const int sources = (lead + whole + reduction - 1) / reduction;
    for (int j = partFrom; j < partTo; ++j) {
        // The scaled pixel's span, counted in the picture's own pixels from
        // where the source's grid starts; it lies within the picture.
        const double low = lead + double(j) * whole / scaled;
        const double high = lead + double(j + 1) * whole / scaled;
        int i = std::clamp(int(std::floor(low / reduction)), 0, sources - 1);
        const int last = std::clamp(int(std::ceil(high / reduction)) - 1, i, sources - 1);
        from.push_back(-1);
        at.push_back(int(weights.size()));
        for (; i <= last; ++i) {
            const double covered = std::min(high, double(i + 1) * reduction) - std::max(low, double(i) * reduction);
            if (covered <= Grazing)
                continue;
            if (from.back() < 0)
                from.back() = i;
            weights.push_back(float(covered));
        }
        count.push_back(int(weights.size()) - at.back());
    }
}

AreaAverage::AreaAverage(QSize whole, QSize scaled, const QRect &part, int reduction, QPoint lead)
    : m_columns(whole.width(), scaled.width(), part.left(), part.right() + 1, reduction, lead.x())
    , m_rows(whole.height(), scaled.height(), part.top(), part.bottom() + 1, reduction, lead.y())
    , m_needed(QPoint(m_columns.sourceFrom(), m_rows.sourceFrom()),
               QPoint(m_columns.sourceTo() - 1, m_rows.sourceTo() - 1))
    , m_sums(std::size_t(m_needed.width()) * 4)
    , m_nextSums(m_sums.size())
    , m_wholeRows(m_sums.size())
    , m_fullWeight(float(reduction))
    , m_result(part.size(), QImage::Format_ARGB32)
{
}

void AreaAverage::add(const QImage &band, QPoint at)
{
    Q_ASSERT(band.format() == QImage::Format_ARGB32 && at.x() <= m_needed.left()
             && at.x() + band.width() > m_needed.right());
    const int left = m_needed.left() - at.x();
    const int rows = int(m_rows.from.size());
    for (int y = 0; y < band.height(); ++y) {
        const int source = at.y() + y;
        while (m_row < rows && source >= m_rows.from[m_row] + m_rows.count[m_row])
            finishRow();
        if (m_row == rows)
            return;
        // A source row lies in at most two scaled rows, as a scaled pixel
        // covers at least one source pixel.
        for (int next = 0; next < 2 && m_row + next < rows; ++next) {
            const int row = m_row + next;
            const int offset = source - m_rows.from[row];
            if (offset < 0 || offset >= m_rows.count[row])
                continue;
            const float weight = m_rows.weights[m_rows.at[row] + offset];
            float *sum = next == 0 ? m_sums.data() : m_nextSums.data();
            const uchar *pixel = band.constScanLine(y) + 4 * std::size_t(left);
            // Sums are kept 255 times over, so that an opaque row, the
            // common case, adds every byte alike.
            const int bytes = 4 * m_needed.width();
            const bool opaqueRow = opaque(pixel, m_needed.width());
            if (opaqueRow && next == 0 && weight == m_fullWeight) {
                addWhole(pixel);
                continue;
            }
            if (opaqueRow) {
                const float times = 255 * weight;
                for (int i = 0; i < bytes; ++i)
                    sum[i] += times * pixel[i];
                continue;
            }
            for (int i = 0; i < bytes; i += 4) {
                // Colours weigh by their opacity, so that a transparent
                // pixel's colour, which shows nowhere, does not tint the average.
                const float times = weight * pixel[i + 3];
                sum[i] += times * pixel[i];
                sum[i + 1] += times * pixel[i + 1];
                sum[i + 2] += times * pixel[i + 2];
                sum[i + 3] += times * 255;
            }
        }
        if (source == m_needed.bottom())
            while (m_row < rows)
                finishRow();
    }
}

// Most source rows lie wholly in one scaled row and are opaque: they are
// added up as whole numbers first, eight bytes to an instruction, and
// weighed once when the scaled row is done.
void AreaAverage::addWhole(const uchar *pixel)
{
    const std::size_t bytes = m_wholeRows.size();
    std::uint16_t *sum = m_wholeRows.data();
    for (std::size_t i = 0; i < bytes; ++i)
        sum[i] += pixel[i];
    if (++m_wholeCount == MostWholeRows)
        addWholeRows();
}

void AreaAverage::addWholeRows()
{
    if (m_wholeCount == 0)
        return;
    const float times = 255 * m_fullWeight;
    for (std::size_t i = 0; i < m_wholeRows.size(); ++i)
        m_sums[i] += times * m_wholeRows[i];
    std::fill(m_wholeRows.begin(), m_wholeRows.end(), 0);
    m_wholeCount = 0;
}

void AreaAverage::finishRow()
{
    addWholeRows();
    double rowArea = 0;
    for (int k = 0; k < m_rows.count[m_row]; ++k)
        rowArea += m_rows.weights[m_rows.at[m_row] + k];
    auto *out = reinterpret_cast<QRgb *>(m_result.scanLine(m_row));
    for (std::size_t j = 0; j < m_columns.from.size(); ++j) {
        double blue = 0, green = 0, red = 0, alpha = 0, area = 0;
        const float *sum = m_sums.data() + 4 * std::size_t(m_columns.from[j] - m_needed.left());
        const float *weight = m_columns.weights.data() + m_columns.at[j];
        for (int k = 0; k < m_columns.count[j]; ++k, sum += 4) {
            blue += double(weight[k]) * sum[0];
            green += double(weight[k]) * sum[1];
            red += double(weight[k]) * sum[2];
            alpha += double(weight[k]) * sum[3];
            area += weight[k];
        }
        area *= 255 * rowArea;
        if (alpha <= 0) {
            out[j] = 0;
            continue;
        }
        // The alpha sums are 255 times over, as the colours are weighed by alpha
        // from 0 to 255.
        const auto level = [alpha](double value) { return std::clamp(int(std::lround(255 * value / alpha)), 0, 255); };
        out[j] = qRgba(level(red), level(green), level(blue), std::clamp(int(std::lround(alpha / area)), 0, 255));
    }
    m_sums.swap(m_nextSums);
    std::fill(m_nextSums.begin(), m_nextSums.end(), 0.0f);
    ++m_row;
}

} // namespace picture
