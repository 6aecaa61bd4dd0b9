#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace colour {

// One channel's stored values for every pixel a picture box can show.
// A cell is empty until written; an empty cell reads as 0 and shows as "".
// Cells outside the table read as empty and cannot be written, so no
// picture size can reach past the table. An all-empty plane holds no cells:
// the window owns three for its whole life, and until the first separation
// they would only be 240 KB of memory touched at start to say "empty".
class ChannelPlane
{
public:
    static constexpr int Size = 201;

    // How many of a picture's columns or rows the table can hold.
    static int fit(float extent) { return extent <= 0 ? 0 : extent >= Size ? Size : static_cast<int>(extent); }

    void set(int x, int y, int value)
    {
        if (!inside(x, y))
            return;
        if (m_cells.empty()) [[unlikely]]
            m_cells.assign(Size * Size, Empty);
        m_cells[index(x, y)] = static_cast<std::int16_t>(value);
    }
    int value(int x, int y) const { return isEmpty(x, y) ? 0 : m_cells[index(x, y)]; }
    bool isEmpty(int x, int y) const { return !inside(x, y) || m_cells.empty() || m_cells[index(x, y)] == Empty; }
    std::string text(int x, int y) const { return isEmpty(x, y) ? std::string() : std::to_string(value(x, y)); }

private:
    static constexpr std::int16_t Empty = -1;
    static bool inside(int x, int y) { return x >= 0 && x < Size && y >= 0 && y < Size; }
    static int index(int x, int y) { return y * Size + x; }

    std::vector<std::int16_t> m_cells;
};

} // namespace colour
