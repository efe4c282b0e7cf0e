// Which vertex numbers the physics view draws: all that reach the back buffer while they are few, and
// on a dense model only numbers that overlap no number already drawn, lowest index first, at most the
// budget.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "graphics/vertex_numbers.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
const NumberMetrics kMetrics{7.0f, 15.0f, 12.0f};

struct Box {
    float left, top, right, bottom;
};

// The numbers drawn for positions given in back-buffer pixels (the top-left of each number's box
// lies one pixel right of and below its position).
std::vector<std::size_t> Drawn(const std::vector<Float3>& pixels, int width = kWidth, int height = kHeight,
                               const std::vector<std::uint32_t>* firsts = nullptr, bool* every = nullptr)
{
    NumberPlaces places;
    std::vector<std::size_t> drawn;
    const float hx = static_cast<float>(width / 2), hy = static_cast<float>(height / 2);
    const bool all = PlaceVertexNumbers(
        pixels.size(), width, height, kMetrics, places, firsts,
        [&](std::size_t i) {
            return Float3{pixels[i].x - hx, pixels[i].y - hy, 0.5f};
        },
        [&](std::size_t i) { drawn.push_back(i); });
    if (every) *every = all;
    return drawn;
}

Box BoxOf(const std::vector<Float3>& pixels, std::size_t i)
{
    const float left = pixels[i].x + 1, top = pixels[i].y + 1;
    return {left, top, left + static_cast<float>(DecimalDigits(i)) * kMetrics.digitWidth, top + kMetrics.height};
}

bool Overlap(const Box& a, const Box& b, float grow = 0.0f)
{
    return a.left < b.right + grow && b.left < a.right + grow && a.top < b.bottom + grow && b.top < a.bottom + grow;
}

TEST(VertexNumbers, EveryNumberLimitFollowsTheBackBuffer)
{
    const struct {
        int width, height;
        std::size_t limit;
    } cases[] = {{1280, 720, 900}, {1920, 1080, 2025}, {100, 100, 9}, {16384, 16384, 4096}, {0, 0, 0}, {-5, 10, 0}};
    for (const auto& c : cases) EXPECT_EQ(EveryNumberLimit(c.width, c.height), c.limit) << c.width << "x" << c.height;
}

TEST(VertexNumbers, FewNumbersAreAllDrawnWhereverTheyOverlap)
{
    // 898 numbers piled on one pixel, and positions whose numbers cannot reach the back buffer: with
    // the two whose ink may reach it, 900, the limit at 1280x720.
    std::vector<Float3> pixels(898, Float3{640, 360, 0.5f});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    pixels.push_back({-40, 360, 0.5f}); // the box with its margin ends left of the buffer
    pixels.push_back({1300, 360, 0.5f});
    pixels.push_back({640, -30, 0.5f});
    pixels.push_back({640, 740, 0.5f});
    pixels.push_back({nan, 360, 0.5f});
    pixels.push_back({-10, 360, 0.5f}); // its ink may reach in from the left
    pixels.push_back({640, -20, 0.5f}); // and from above
    bool every = false;
    const std::vector<std::size_t> drawn = Drawn(pixels, kWidth, kHeight, nullptr, &every);
    EXPECT_TRUE(every);
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < 898; ++i) expected.push_back(i);
    expected.push_back(903);
    expected.push_back(904);
    EXPECT_EQ(drawn, expected);
}

TEST(VertexNumbers, OneNumberOverTheLimitPlacesThemApart)
{
    // 901 numbers on one spot, one far from it: the first of the pile and the lone one are drawn.
    std::vector<Float3> pixels(901, Float3{640, 360, 0.5f});
    pixels.push_back({100, 100, 0.5f});
    bool every = true;
    EXPECT_EQ(Drawn(pixels, kWidth, kHeight, nullptr, &every), (std::vector<std::size_t>{0, 901}));
    EXPECT_FALSE(every);
}

TEST(VertexNumbers, NumbersWithRoomAreAllDrawnEvenWhenMany)
{
    // 32 x 30 numbers 40 pixels apart across and 24 down: more than the limit, none overlapping.
    std::vector<Float3> pixels;
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 32; ++c) pixels.push_back({2.0f + 40.0f * c, 2.0f + 24.0f * r, 0.5f});
    ASSERT_GT(pixels.size(), EveryNumberLimit(kWidth, kHeight));
    EXPECT_EQ(Drawn(pixels).size(), pixels.size());
    // The same positions once more (a mesh with every corner written twice): each place keeps the
    // number of its first position.
    const std::size_t once = pixels.size();
    for (std::size_t i = 0; i < once; ++i) pixels.push_back(pixels[i]);
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < once; ++i) expected.push_back(i);
    EXPECT_EQ(Drawn(pixels), expected);
}

TEST(VertexNumbers, DrawnNumbersNeverOverlapAndLeaveNoRoomUnused)
{
    // A dense cloud over part of the screen, with positions repeated as unwelded meshes repeat them.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(300, 700), y(100, 500);
    std::vector<Float3> pixels;
    std::vector<std::uint32_t> firsts;
    for (int i = 0; i < 60000; ++i) {
        if (i % 3 == 2 && !pixels.empty()) {
            pixels.push_back(pixels[pixels.size() - 2]);
        } else {
            firsts.push_back(static_cast<std::uint32_t>(pixels.size()));
            pixels.push_back({x(random), y(random), 0.5f});
        }
    }
    const std::vector<std::size_t> drawn = Drawn(pixels);
    ASSERT_GT(drawn.size(), 100u);
    std::vector<bool> isDrawn(pixels.size(), false);
    for (std::size_t i : drawn) isDrawn[i] = true;
    for (std::size_t a = 0; a < drawn.size(); ++a)
        for (std::size_t b = a + 1; b < drawn.size(); ++b)
            ASSERT_FALSE(Overlap(BoxOf(pixels, drawn[a]), BoxOf(pixels, drawn[b])))
                << drawn[a] << " and " << drawn[b] << " overlap";
    // Every number left out would have come within a grid cell of one drawn before it.
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (isDrawn[i]) continue;
        bool crowded = false;
        for (std::size_t j : drawn)
            if (j < i && Overlap(BoxOf(pixels, i), BoxOf(pixels, j), static_cast<float>(NumberPlaces::kCell)))
                crowded = true;
        ASSERT_TRUE(crowded) << "number " << i << " had room";
    }
    // Given the first index of each place, the same numbers.
    EXPECT_EQ(Drawn(pixels, kWidth, kHeight, &firsts), drawn);
}

TEST(VertexNumbers, AtMostTheBudgetLowestIndicesFirst)
{
    // A huge back buffer with room for every number: the budget stops them.
    const int side = 16384;
    std::vector<Float3> pixels;
    for (int r = 0; r < 400; ++r)
        for (int c = 0; c < 200; ++c) pixels.push_back({10.0f + 80.0f * c, 10.0f + 40.0f * r, 0.5f});
    const std::vector<std::size_t> drawn = Drawn(pixels, side, side);
    ASSERT_EQ(drawn.size(), kNumberBudget);
    for (std::size_t k = 0; k < drawn.size(); ++k) ASSERT_EQ(drawn[k], k);
}

TEST(VertexNumbers, PlacesTakeOnlyFreeCells)
{
    NumberPlaces places;
    places.Reset(64, 32);
    EXPECT_TRUE(places.Take(0, 0, 10, 10));
    EXPECT_FALSE(places.Take(12, 4, 20, 6)); // shares the cell (1, 0)
    EXPECT_TRUE(places.Take(24, 0, 30, 6));
    EXPECT_FALSE(places.Take(-5, -5, 1, 1));        // reaches into the taken corner cell
    EXPECT_TRUE(places.Take(-100, -100, -90, -95)); // wholly outside: takes nothing
    EXPECT_TRUE(places.Take(-100, -100, -90, -95));
    EXPECT_TRUE(places.Take(60, 28, 90, 40)); // the last cell, the rest outside
    EXPECT_FALSE(places.Take(63, 31, 64, 32));
    EXPECT_FALSE(places.Take(5, 5, 5, 9)); // empty
    places.Reset(64, 32);
    EXPECT_TRUE(places.Take(0, 0, 10, 10));
}

} // namespace
