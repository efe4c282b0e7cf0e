// Which of the model's vertex numbers the physics view draws. While few numbers land on the back
// buffer every one is drawn; on a dense model (many thousands of positions) drawing them all costs
// seconds a frame and gigabytes for an unreadable blot, so there a number is drawn only where it
// overlaps no number already drawn (lowest index first), at most kNumberBudget of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/vertex.h"

// Every number is drawn while at most this many of them reach the back buffer: one per 1,024
// pixels of it (900 at 1280x720), never more than 4,096.
std::size_t EveryNumberLimit(int width, int height);

// At most this many numbers a frame where they are placed apart.
constexpr std::size_t kNumberBudget = 16384;

// Where the font sets a number: each digit this wide, the text this tall, and how far its ink may
// reach beyond that box (a number whose box with this margin misses the back buffer leaves no pixel).
struct NumberMetrics {
    float digitWidth = 0.0f;
    float height = 0.0f;
    float margin = 0.0f;
};

// A coarse occupancy grid of the back buffer, one cell per 8 x 8 pixels: a number takes the cells
// its box touches.
class NumberPlaces {
  public:
    static constexpr int kCell = 8;
    void Reset(int width, int height);
    // True, and the cells taken, when no cell of the box [left, right) x [top, bottom) is taken;
    // the part of the box outside the back buffer takes nothing.
    bool Take(float left, float top, float right, float bottom);

  private:
    int columns = 0, rows = 0;
    std::vector<std::uint8_t> taken;
};

std::size_t DecimalDigits(std::uint64_t value);

// Calls draw(i) for every vertex number 0..n-1 to be drawn this frame, in index order, where
// screenOf(i) gives position i in overlay coordinates (origin at the centre, y down) and the number is
// set with its top-left at (width/2 + x + 1, height/2 + y + 1) as the view draws it. Returns true when
// every number on the back buffer was drawn, false when they were placed apart.
// firsts, when given, lists in increasing order the first index of each screen position (the rest
// repeat one of them): only those can find room, since a later number at the same place is at least
// as wide, so the same numbers are drawn as without it, sooner.
template <class ScreenOf, class Draw>
bool PlaceVertexNumbers(std::size_t n, int width, int height, const NumberMetrics& metrics, NumberPlaces& places,
                        const std::vector<std::uint32_t>* firsts, ScreenOf screenOf, Draw draw)
{
    if (n == 0) return true;
    // The screen's centre in whole pixels.
    const int centreX = width / 2, centreY = height / 2;
    const auto halfWidth = static_cast<float>(centreX), halfHeight = static_cast<float>(centreY);
    // Whether a number's ink may reach the back buffer (false for positions that are not numbers),
    // for the widest number of the model, so that every number at one place gets the same answer.
    const float m = metrics.margin;
    const float reachLeft = -(static_cast<float>(DecimalDigits(n - 1)) * metrics.digitWidth + m);
    const float reachTop = -(metrics.height + m);
    const float reachRight = static_cast<float>(width) + m, reachBottom = static_cast<float>(height) + m;
    const auto reaches = [&](float left, float top) {
        return left > reachLeft && left < reachRight && top > reachTop && top < reachBottom;
    };
    std::size_t onScreen = 0;
    const std::size_t limit = EveryNumberLimit(width, height);
    for (std::size_t i = 0; i < n && onScreen <= limit; ++i) {
        const Float3 s = screenOf(i);
        onScreen += reaches(halfWidth + s.x + 1, halfHeight + s.y + 1);
    }
    if (onScreen <= limit) {
        for (std::size_t i = 0; i < n; ++i) {
            const Float3 s = screenOf(i);
            if (reaches(halfWidth + s.x + 1, halfHeight + s.y + 1)) draw(i);
        }
        return true;
    }
    places.Reset(width, height);
    std::size_t drawn = 0;
    const std::size_t candidates = firsts ? firsts->size() : n;
    for (std::size_t k = 0; k < candidates && drawn < kNumberBudget; ++k) {
        const std::size_t i = firsts ? (*firsts)[k] : k;
        const Float3 s = screenOf(i);
        const float left = halfWidth + s.x + 1, top = halfHeight + s.y + 1;
        if (!reaches(left, top)) continue;
        if (!places.Take(left, top, left + static_cast<float>(DecimalDigits(i)) * metrics.digitWidth,
                         top + metrics.height))
            continue;
        draw(i);
        ++drawn;
    }
    return false;
}
