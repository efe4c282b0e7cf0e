#include "graphics/vertex_numbers.h"

#include <algorithm>
#include <cmath>

std::size_t EveryNumberLimit(int width, int height)
{
    const std::size_t pixels =
        static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0));
    return std::min<std::size_t>(pixels / 1024, 4096);
}

std::size_t DecimalDigits(std::uint64_t value)
{
    std::size_t digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

void NumberPlaces::Reset(int width, int height)
{
    columns = (std::max(width, 0) + kCell - 1) / kCell;
    rows = (std::max(height, 0) + kCell - 1) / kCell;
    taken.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0);
}

bool NumberPlaces::Take(float left, float top, float right, float bottom)
{
    if (!(left < right) || !(top < bottom)) return false; // empty, or not numbers
    // Wholly outside the back buffer: it covers nothing drawn.
    if (right < 0.0f || bottom < 0.0f || left >= static_cast<float>(columns * kCell) ||
        top >= static_cast<float>(rows * kCell))
        return true;
    // The cells the box touches, its right and bottom edges counted in (a cell more at worst),
    // clamped to the grid: the part outside it takes nothing.
    const float cell = static_cast<float>(kCell);
    const auto index = [](float v, int count) {
        return static_cast<int>(std::clamp(std::floor(v), 0.0f, static_cast<float>(count - 1)));
    };
    const int c0 = index(left / cell, columns), c1 = index(right / cell, columns);
    const int r0 = index(top / cell, rows), r1 = index(bottom / cell, rows);
    const auto at = [&](int r, int c) {
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c);
    };
    if (taken[at(r0, c0)]) return false; // where most fail
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (taken[at(r, c)]) return false;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) taken[at(r, c)] = 1;
    return true;
}
