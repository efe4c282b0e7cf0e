/*
 * Checks buffer updates, the upload of the transforms and the start-up stage that creates the
 * shared buffers, against fake Direct3D objects that keep what was written and requested. The
 * first tests pass local fakes straight to the function; the start-up tests work through globals,
 * so their fixture swaps in a device and restores the settings and camera afterwards. Message
 * boxes arrive as text on stderr, so a failing call is wrapped in a capture that starts before it
 * and is read right after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/settings.h"
#include "diagnostics/failure.h"
#include "platform/text/text_convert.h"
#include "graphics/buffers.h"
#include "unit/graphics/fake_d3d.h"
#include "world/player.h"

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

TEST(UpdateBuffer, CopiesUpToTheBuffersWidthAndRefusesOneByteMore)
{
    struct Case {
        std::uint32_t size;
        HRESULT result;
        bool copied;
    } cases[] = {{0, S_OK, true}, {16, S_OK, true}, {64, S_OK, true}, {65, DISP_E_BUFFERTOOSMALL, false}};
    for (const Case& c : cases) {
        FakeContext context;
        FakeBuffer buffer(64);
        // The extra byte keeps data() pointing at real storage when the size is 0.
        std::vector<unsigned char> data(c.size + 1, 0x11);
        CaptureStderr();
        const HRESULT hr = UpdateBuffer(&context, &buffer, data.data(), c.size);
        const std::string boxes = GetCapturedStderr();
        EXPECT_EQ(hr, c.result) << c.size;
        // The refused size is mapped too, as the Map count of 1 shows, so the buffer has to be
        // unmapped on that path as well.
        EXPECT_FALSE(buffer.mapped) << "left mapped at size " << c.size;
        EXPECT_EQ(context.Count("Map"), 1);
        std::size_t copied = 0;
        // A new FakeBuffer is filled with 0xAB, so the number of 0x11 bytes is the number copied:
        // 16 for size 16, none for the refused 65.
        for (unsigned char b : buffer.bytes) copied += b == 0x11;
        EXPECT_EQ(copied, c.copied ? c.size : 0u) << c.size;
        if (c.copied) {
            EXPECT_EQ(boxes, "");
        } else {
            // The doubled backslash is meant: the box's own line break is printed as a backslash
            // and an n, while the real line break ends the whole message.
            EXPECT_EQ(boxes, "message box [Error]: Unable to fill buffer with data.\\nError code: " +
                                 WideToUtf8(*ResultText(DISP_E_BUFFERTOOSMALL)) + " (0x80020013)\n");
        }
    }
}

TEST(UpdateBuffer, AFailedMapIsReportedAndCopiesNothing)
{
    FakeContext context;
    context.mapResult = E_OUTOFMEMORY;
    FakeBuffer buffer(64);
    const unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    CaptureStderr();
    EXPECT_EQ(UpdateBuffer(&context, &buffer, data, 8), E_OUTOFMEMORY);
    const std::string boxes = GetCapturedStderr();
    EXPECT_NE(boxes.find("message box [Error]: Unable to map buffer data.\\nError code: "), std::string::npos) << boxes;
    EXPECT_NE(boxes.find("(0x8007000E)"), std::string::npos);
    // Unmap belongs to a successful Map, so after a failed one it must not be called.
    EXPECT_EQ(context.Count("Unmap"), 0);
    EXPECT_EQ(buffer.bytes, std::vector<unsigned char>(64, 0xAB));
}

TEST(SetTransforms, WritesTheThreeMatricesTransposedAndTheColour)
{
    FakeContext context;
    // 208 bytes are three matrices of 64 bytes and a colour of 16.
    FakeBuffer buffer(208, D3D11_BIND_CONSTANT_BUFFER);
    Matrix world{}, view{}, projection{};
    // The three matrices get separate ranges of distinct values, so a swapped matrix or a missing
    // transpose gives a wrong number.
    for (int i = 0; i < 16; ++i) {
        world.m[i / 4][i % 4] = static_cast<float>(i);
        view.m[i / 4][i % 4] = static_cast<float>(100 + i);
        projection.m[i / 4][i % 4] = static_cast<float>(200 + i);
    }
    SetTransforms(world, view, projection, &context, &buffer, {0.1f, 0.2f, 0.3f, 0.4f});
    // The same 208 bytes as 52 floats: world from 0, view from 16, projection from 32, colour from
    // 48.
    float written[52];
    std::memcpy(written, buffer.bytes.data(), sizeof written);
    for (int row = 0; row < 4; ++row) {
        // For example, world.m[0][1] holds 1 and has to turn up at written[4], which is row 1,
        // column 0.
        for (int col = 0; col < 4; ++col) {
            // Stored row by row, transposed: element (row, col) of the record is (col, row).
            EXPECT_EQ(written[row * 4 + col], world.m[col][row]);
            EXPECT_EQ(written[16 + row * 4 + col], view.m[col][row]);
            EXPECT_EQ(written[32 + row * 4 + col], projection.m[col][row]);
        }
    }
    EXPECT_EQ(written[48], 0.1f);
    EXPECT_EQ(written[51], 0.4f);
    EXPECT_FALSE(buffer.mapped);
}

class StartingGraphicsTest : public ::testing::Test {
  protected:
    // Records every request; the first two creations can be made to fail.
    struct Device : FakeDevice {
        std::vector<D3D11_BUFFER_DESC> requests;
        std::vector<FakeBuffer*> made;
        HRESULT failAt[2] = {S_OK, S_OK};
        HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* data,
                             ID3D11Buffer** out) override
        {
            // The number of earlier requests selects the planned result, so it is read before this
            // request is added. It has to be in createResult before the base class runs, as that
            // is where the creation takes place.
            createResult = requests.size() < 2 ? failAt[requests.size()] : S_OK;
            requests.push_back(*desc);
            const HRESULT result = FakeDevice::CreateBuffer(desc, data, out);
            // Plain pointers to buffers that the base class owns, in order of creation. A failed
            // creation adds none.
            if (SUCCEEDED(result)) made.push_back(buffers.back().get());
            return result;
        }
    };

    void SetUp() override
    {
        savedSettings = Settings;
        savedCamera = Camera;
        Settings.WindowWidth = 1280;
        Settings.WindowHeight = 720;
        // The device's size differs from the window's, so the overlay's 2 / 1920 cannot have come
        // from the window's width.
        Settings.ResolutionX = 1920;
        Settings.ResolutionY = 1080;
        // The fixture's members are built before SetUp runs, so this assignment has the last word
        // on which device the stage uses.
        GraphicsContext.device = &device;
    }
    void TearDown() override
    {
        Settings = savedSettings;
        Camera = savedCamera;
        // The start-up stage points these globals at buffers owned by the device member, which is
        // destroyed after TearDown; they are cleared so that nothing is left dangling.
        constantBuffer = nullptr;
        indexBuffer = nullptr;
    }
    FakeGraphics graphics;
    Device device;
    SettingsRecord savedSettings;
    CameraRecord savedCamera;
};

TEST_F(StartingGraphicsTest, CreatesAndBindsTheSharedBuffers)
{
    ASSERT_EQ(LoadStartingGraphics(), 0);
    ASSERT_EQ(device.requests.size(), 2u);
    EXPECT_EQ(device.requests[0].ByteWidth, 208u);
    EXPECT_EQ(device.requests[0].BindFlags, D3D11_BIND_CONSTANT_BUFFER);
    EXPECT_EQ(device.requests[1].ByteWidth, 2048u);
    EXPECT_EQ(device.requests[1].BindFlags, D3D11_BIND_INDEX_BUFFER);
    for (const auto& desc : device.requests) {
        // Direct3D allows a buffer to be mapped for writing with discard just when it is dynamic
        // and has CPU write access, which UpdateBuffer's way of filling depends on.
        EXPECT_EQ(desc.Usage, D3D11_USAGE_DYNAMIC);
        EXPECT_EQ(desc.CPUAccessFlags, D3D11_CPU_ACCESS_WRITE);
    }
    // The buffers bound to the context must be the very ones created, constants first and indices
    // second.
    EXPECT_EQ(graphics.context.constants, device.made[0]);
    EXPECT_EQ(graphics.context.indexBuffer, device.made[1]);
}

TEST_F(StartingGraphicsTest, ProjectionsTakeTheWindowsAspectAndTheDevicesPixels)
{
    ASSERT_EQ(LoadStartingGraphics(), 0);
    // The cotangent of half the 45 degree field of view: about 2.414 vertically, and 2.414 / 1.778
    // = 1.358 horizontally.
    const float h = 1.0f / std::tan(std::numbers::pi_v<float> / 8.0f);
    EXPECT_NEAR(sceneProjection.m[1][1], h, 1e-5f);
    EXPECT_NEAR(sceneProjection.m[0][0], h / (1280.0f / 720.0f), 1e-5f);
    EXPECT_FLOAT_EQ(overlayProjection.m[0][0], 2.0f / 1920.0f);
    EXPECT_FLOAT_EQ(overlayProjection.m[1][1], 2.0f / 1080.0f);
    // The look-at view from (0, 0, -1): identity with a last row of (0, 0, 1, 1).
    Matrix expectedView = IdentityMatrix();
    expectedView.m[3][2] = 1.0f;
    for (const Matrix* m : {&sceneView, &overlayView})
        for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m->m[i / 4][i % 4], expectedView.m[i / 4][i % 4]);
    EXPECT_EQ(Camera.eyeGoal.z, -1.0f);
    EXPECT_EQ(Camera.eyeSmoothing, 1.0);
    EXPECT_EQ(Camera.focusGoal.z, 0.0f);
    EXPECT_EQ(Camera.focusSmoothing, 1.0);
}

TEST_F(StartingGraphicsTest, OverlayMatricesPutOneUnitOnOneDevicePixel)
{
    ASSERT_EQ(LoadStartingGraphics(), 0);
    const Matrix vp = MultiplyMatrices(overlayView, overlayProjection);
    // Half the device's width and height, so it has to land on the clip corner: 960 * 2 / 1920 =
    // 1. The depth must lie strictly between 0 and 1, or the overlay would be clipped.
    const Float3 corner = Through(vp, {960.0f, 540.0f, 0.0f});
    EXPECT_NEAR(corner.x, 1.0f, 1e-6f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-6f);
    EXPECT_GT(corner.z, 0.0f);
    EXPECT_LT(corner.z, 1.0f);
}

TEST_F(StartingGraphicsTest, ProjectToScreenOfTheOriginIsTheCentreJustInsideTheFarSide)
{
    ASSERT_EQ(LoadStartingGraphics(), 0);
    const Matrix vp = MultiplyMatrices(sceneView, sceneProjection);
    // The origin is one unit in front of the eye, so w is 1 and the perspective division changes
    // nothing.
    const Float3 origin = ProjectToScreen(vp, {0, 0, 0}, 1920, 1080);
    EXPECT_FLOAT_EQ(origin.x, 0.0f);
    EXPECT_FLOAT_EQ(origin.y, 0.0f);
    EXPECT_LT(origin.z, 1.0f);
    EXPECT_GT(origin.z, 0.999f);
    // A point up and to the right lands right of and above the centre (y downwards), at the
    // perspective-divided place.
    const Float3 p = ProjectToScreen(vp, {0.1f, 0.1f, 0.0f}, 1920, 1080);
    const Float4 clip = TransformPoint(vp, {0.1f, 0.1f, 0.0f});
    // Here w is 1 again, so x is about 0.1 * 1.358 * 960 = 130 and y about -130. Half a pixel of
    // tolerance leaves room for rounding.
    EXPECT_NEAR(p.x, clip.x / clip.w * 960.0f, 0.5f);
    EXPECT_NEAR(p.y, -clip.y / clip.w * 540.0f, 0.5f);
    EXPECT_GT(p.x, 0.0f);
    EXPECT_LT(p.y, 0.0f);
    // Behind the camera the depth is negative.
    EXPECT_LT(ProjectToScreen(vp, {0, 0, -2}, 1920, 1080).z, 0.0f);
}

TEST_F(StartingGraphicsTest, AFailedBufferIsReportedAndEndsTheStage)
{
    struct Case {
        int which;
        const char* text;
    } cases[] = {{0, "Unable to create constant buffer."}, {1, "Unable to create index buffer."}};
    for (const Case& c : cases) {
        // The device counts requests to decide which one fails, so the count has to start from
        // zero for each case.
        device.requests.clear();
        device.failAt[0] = device.failAt[1] = S_OK;
        device.failAt[c.which] = E_OUTOFMEMORY;
        CaptureStderr();
        EXPECT_EQ(LoadStartingGraphics(), E_OUTOFMEMORY);
        const std::string boxes = GetCapturedStderr();
        // Searching backwards from position 0 can match just at the start, so this tests that the
        // output begins with the text.
        EXPECT_EQ(boxes.rfind(std::string("message box [Error]: ") + c.text + "\\nError code: ", 0), 0u) << boxes;
        // The stage stops at the failure: when the constant buffer fails, the index buffer is not
        // requested at all.
        EXPECT_EQ(device.requests.size(), static_cast<std::size_t>(c.which + 1));
    }
}

} // namespace
