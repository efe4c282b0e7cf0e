#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "graphics/shaders.h"
#include "unit/graphics/fake_d3d.h"

namespace {

// The recorded calls are compared with this list as a whole, so it fixes their order and number as
// well as their names. It sets all six shader stages, not just the vertex and pixel ones.
const char* const kBindings[] = {"IASetVertexBuffers", "VSSetShader", "PSSetShader", "IASetInputLayout",
                                 "GSSetShader",        "HSSetShader", "CSSetShader", "DSSetShader"};

TEST(UseProgram, BindsTheWholePipelineOnceForTheSameProgram)
{
    FakeGraphics graphics;
    EXPECT_TRUE(UseProgram(testProgram));
    EXPECT_TRUE(UseProgram(testProgram));
    EXPECT_EQ(currentProgram, &testProgram);
    std::vector<std::string> expected(std::begin(kBindings), std::end(kBindings));
    EXPECT_EQ(graphics.context.calls, expected);
    EXPECT_EQ(graphics.context.vertexBuffer, &graphics.test.vertexBuffer);
}

TEST(UseProgram, SwitchingProgramsBindsAgain)
{
    FakeGraphics graphics;
    UseProgram(testProgram);
    UseProgram(plainProgram);
    UseProgram(testProgram);
    EXPECT_EQ(graphics.context.Count("VSSetShader"), 3);
    EXPECT_EQ(graphics.context.vertexBuffer, &graphics.test.vertexBuffer);
}

TEST(UseProgram, AProgramThatNeverLoadedBindsNothing)
{
    FakeGraphics graphics;
    UseProgram(plainProgram);
    graphics.context.calls.clear();
    ShaderProgram never;
    EXPECT_FALSE(UseProgram(never));
    EXPECT_EQ(currentProgram, &plainProgram);
    EXPECT_TRUE(graphics.context.calls.empty());
}

} // namespace
