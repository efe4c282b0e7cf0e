// Which boxes the entity pass may skip: only those wholly outside the view volume, whatever their
// turn; a box that reaches into the view by any part, or holds a value that is not a number, is kept.
#include <gtest/gtest.h>

#include <limits>
#include <numbers>

#include "graphics/entity_pass.h"
#include "graphics/transforms.h"

namespace {

TEST(BoxOutsideView, OnlyBoxesWhollyOutsideTheSixPlanes)
{
    // At the origin looking along +z; at 10 m the view is 7.36 m wide on each side and 4.14 m high.
    const Matrix viewProjection =
        MultiplyMatrices(LookAtMatrix({0, 0, 0}, {0, 0, 1}, {0, 1, 0}),
                         PerspectiveMatrix(std::numbers::pi_v<float> / 4, 16.0f / 9.0f, 0.001f, 10000.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Matrix alongZ = RotationAboutAxis({0, 1, 0}, std::numbers::pi_v<float> / 2);
    struct Case {
        const char* what;
        Matrix world;
        Float3 halfExtents;
        bool outside;
    } cases[] = {
        {"in front", TranslationMatrix(0, 0, 10), {0.5f, 0.5f, 0.5f}, false},
        {"behind the camera", TranslationMatrix(0, 0, -10), {0.5f, 0.5f, 0.5f}, true},
        {"around the camera", TranslationMatrix(0, 0, 0), {0.5f, 0.5f, 0.5f}, false},
        {"left of the view", TranslationMatrix(-9, 0, 10), {0.5f, 0.5f, 0.5f}, true},
        {"right of the view", TranslationMatrix(9, 0, 10), {0.5f, 0.5f, 0.5f}, true},
        {"below the view", TranslationMatrix(0, -5, 10), {0.5f, 0.5f, 0.5f}, true},
        {"above the view", TranslationMatrix(0, 5, 10), {0.5f, 0.5f, 0.5f}, true},
        {"centre beyond the left edge, a corner inside", TranslationMatrix(-7.7f, 0, 10), {0.5f, 0.5f, 0.5f}, false},
        // The far corner nearest the view, (x + 0.5, z + 0.5), against the left edge at 10.5 m (x = -7.732):
        // 5 cm inside, then 7 cm outside.
        {"a far corner just inside the left edge", TranslationMatrix(-8.18f, 0, 10), {0.5f, 0.5f, 0.5f}, false},
        {"every corner just outside the left edge", TranslationMatrix(-8.3f, 0, 10), {0.5f, 0.5f, 0.5f}, true},
        {"reaching over the far plane", TranslationMatrix(0, 0, 10000.5f), {1, 1, 1}, false},
        {"long along x, behind", TranslationMatrix(0, 0, -5), {10, 0.1f, 0.1f}, true},
        {"the same box turned along z reaches into the view",
         MultiplyMatrices(alongZ, TranslationMatrix(0, 0, -5)),
         {10, 0.1f, 0.1f},
         false},
        {"a flat box (a plane's size) in the view", TranslationMatrix(0, -1, 10), {0, 1, 0}, false},
        {"a flat box far to the left", TranslationMatrix(-50, 0, 10), {0, 1, 0}, true},
        {"a position that is not a number", TranslationMatrix(nan, 0, -10), {0.5f, 0.5f, 0.5f}, false},
        {"a size that is not a number", TranslationMatrix(0, 0, -10), {nan, 0.5f, 0.5f}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(BoxOutsideView(c.world, c.halfExtents, viewProjection), c.outside) << c.what;
}

} // namespace
