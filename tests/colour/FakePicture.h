#pragma once

#include "Picture.h"

#include <utility>
#include <vector>

// A picture held in memory that records every PSet in order. Its height can
// be made to change from one reading of ScaleHeight to the next.
class FakePicture : public colour::Picture
{
public:
    struct Set
    {
        int x, y;
        colour::ColourValue colour;
    };

    FakePicture(int width, int height, colour::ColourValue fill = 0)
        : m_width(width), m_height(height), m_pixels(size_t(width) * height, fill)
    {
    }

    float ScaleWidth() const override { return float(m_width); }
    float ScaleHeight() const override
    {
        if (m_heightReads >= m_heights.size())
            return float(m_height);
        return float(m_heights[m_heightReads++]);
    }
    colour::ColourValue Point(float x, float y) const override { return at(int(x), int(y)); }
    void PSet(float x, float y, colour::ColourValue c) override
    {
        m_sets.push_back({int(x), int(y), c});
        m_pixels[size_t(y) * m_width + size_t(x)] = c;
    }

    colour::ColourValue at(int x, int y) const { return m_pixels[size_t(y) * m_width + x]; }
    void put(int x, int y, colour::ColourValue c) { m_pixels[size_t(y) * m_width + x] = c; }
    const std::vector<Set> &sets() const { return m_sets; }

    // The next readings of ScaleHeight give these heights, each no more than
    // the picture's own height, which the readings after them give.
    void setHeightsRead(std::vector<int> heights)
    {
        m_heights = std::move(heights);
        m_heightReads = 0;
    }

private:
    int m_width, m_height;
    std::vector<colour::ColourValue> m_pixels;
    std::vector<Set> m_sets;
    std::vector<int> m_heights;
    mutable size_t m_heightReads = 0;
};
