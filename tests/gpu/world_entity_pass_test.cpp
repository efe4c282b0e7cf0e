// The entity pass through the real device: each entity's box in the colour its kind and activation
// state give, the player's kind never drawn as a box, and the model with its vertex markers.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <limits>
#include <string>
#include <numbers>
#include <vector>

#include "app/settings.h"
#include "app/window.h"
#include "gpu/graphics_state.h"
#include "graphics/buffers.h"
#include "graphics/device.h"
#include "graphics/entity_pass.h"
#include "graphics/frame.h"
#include "graphics/hardware.h"
#include "graphics/primitives.h"
#include "graphics/shaders.h"
#include "graphics/text.h"
#include "world/entity.h"
#include "world/physics.h"
#include "world/model_import.h"
#include "world/player.h"
#include "platform/d3d11.h"
#include "platform/test_hooks.h"
#include "test_support.h"
#include "../../tools/dense_figure.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct Rgb {
    int r, g, b;
};

class EntityPassOnScreen : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        if (!GraphicsContext.device) {
            graphics_state::UseWindowSize(kWidth, kHeight);
            graphics_state::MakeWindowOnce();
            graphics_state::StartGraphics(true);
        }
        if (!dynamicsWorld) {
            ASSERT_EQ(InitializePhysics(), 0);
        }
    }

    void SetUp() override
    {
        ASSERT_TRUE(GraphicsContext.device);
        saved = entities;
        entities.clear();
        Player.model = Mesh{};
        DebugToggles.showPhysics = false;
        // Looking along +z at the origin from 10 m away.
        sceneView = LookAtMatrix({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
        sceneProjection = PerspectiveMatrix(std::numbers::pi_v<float> / 4, Settings.aspectRatio, 0.001f, 10000.0f);
    }
    void TearDown() override
    {
        // The boxes made here stay in the world, out of the list, as every entity outlives its use.
        entities = saved;
        Player.model = Mesh{};
    }

    static Entity* BoxAt(std::int32_t kind, float x, float y)
    {
        auto* motionState = new btDefaultMotionState(btTransform(btQuaternion::getIdentity(), btVector3(x, y, 0)));
        Entity* e = CreateEntityWithInertia(kind, Box, 0, {0.5f, 0.5f, 0.5f}, motionState, {0, 0, 0}, nullptr);
        kept.push_back(e);
        return e;
    }

    static std::vector<std::uint8_t> Draw(int* width)
    {
        BeginFrame();
        DrawEntityPass();
        FlushText(consolasFont);
        std::vector<std::uint8_t> rgba;
        UINT w = 0, h = 0;
        EXPECT_TRUE(ReadBackBuffer(GraphicsContext.swapChain, &rgba, &w, &h));
        *width = static_cast<int>(w);
        PresentFrame();
        return rgba;
    }

    // The frame drawn with the shortcuts and again one by one (every shortcut off): the two must be
    // the same pixels. Returns the first.
    static std::vector<std::uint8_t> DrawBothWaysAlike(int* width)
    {
        const auto quick = Draw(width);
        entityPassShortcuts.cullBoxes = false;
        entityPassShortcuts.batchBoxes = false;
        entityPassShortcuts.batchMarkers = false;
        entityPassShortcuts.batchLines = false;
        const auto plain = Draw(width);
        entityPassShortcuts = EntityPassShortcuts{};
        EXPECT_EQ(quick.size(), plain.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < quick.size() && i < plain.size(); ++i) differing += quick[i] != plain[i];
        EXPECT_EQ(differing, 0u);
        return quick;
    }

    static Rgb PixelAt(const std::vector<std::uint8_t>& rgba, int width, Float3 world)
    {
        const Float3 s = ProjectToScreen(MultiplyMatrices(sceneView, sceneProjection), world, kWidth, kHeight);
        const int x = kWidth / 2 + static_cast<int>(s.x), y = kHeight / 2 + static_cast<int>(s.y);
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }

    std::vector<Entity*> saved;
    static std::vector<Entity*> kept;
};

std::vector<Entity*> EntityPassOnScreen::kept;

void ExpectColour(Rgb actual, Rgb expected, const char* what)
{
    EXPECT_NEAR(actual.r, expected.r, 3) << what;
    EXPECT_NEAR(actual.g, expected.g, 3) << what;
    EXPECT_NEAR(actual.b, expected.b, 3) << what;
}

TEST_F(EntityPassOnScreen, BoxColoursFollowKindAndActivationState)
{
    struct Case {
        const char* what;
        std::int32_t kind;
        int activation; // -1: as built
        float x, y;
        Rgb colour;
    } cases[] = {
        {"wall kind: white", StaticCcd, -1, -3, 1.5f, {255, 255, 255}},
        {"platform kind: (2, 1, 1) clamps to white", Kinematic, -1, 0, 1.5f, {255, 255, 255}},
        {"awake cube: (0.9, 1.1, 2.0)", Dynamic, ACTIVE_TAG, 3, 1.5f, {230, 255, 255}},
        {"sleeping cube: white", Dynamic, ISLAND_SLEEPING, -3, -1.5f, {255, 255, 255}},
        {"cube about to sleep: red", Dynamic, WANTS_DEACTIVATION, 0, -1.5f, {255, 0, 0}},
        {"player kind: no box", Character, -1, 3, -1.5f, {0, 51, 102}},
    };
    for (const Case& c : cases) {
        Entity* e = BoxAt(c.kind, c.x, c.y);
        if (c.activation >= 0) e->body->forceActivationState(c.activation);
        entities.push_back(e);
    }
    int width = 0;
    const auto image = Draw(&width);
    for (const Case& c : cases) ExpectColour(PixelAt(image, width, {c.x, c.y, 0}), c.colour, c.what);
    // Between the boxes, the clear colour.
    ExpectColour(PixelAt(image, width, {-1.5f, 0, 0}), {0, 51, 102}, "gap");
}

TEST_F(EntityPassOnScreen, ModelMarkersMarkTheOriginAndEveryVertex)
{
    // A triangle in model units, drawn at the player's body lowered by its half height.
    Mesh& mesh = Player.model;
    mesh.positions = {{0, 0, 0}, {0, 500, 0}, {0, 0, 500}};
    mesh.indices = {0, 1, 2};
    entities.push_back(Player.entity);
    SetEntityTransform(Player.entity, TranslationMatrix(0, 0.3f, 0));
    DebugToggles.showPhysics = true;

    int width = 0;
    const auto image = Draw(&width);
    // The model's origin is at the body's foot: green square. Each vertex: a red square.
    ExpectColour(PixelAt(image, width, {0, 0, 0}), {0, 255, 0}, "origin marker");
    // Model +z becomes world +x, model +y world -z (scale, then a quarter turn about y, then about x).
    ExpectColour(PixelAt(image, width, {0.8f, 0, 0}), {255, 0, 0}, "vertex 2 marker");

    // Without markers, and with an empty mesh, nothing of the model is drawn.
    DebugToggles.showPhysics = false;
    const auto plain = Draw(&width);
    const Rgb origin = PixelAt(plain, width, {0, 0, 0});
    EXPECT_NE(origin.g, 255);
    Player.model = Mesh{};
    DebugToggles.showPhysics = true;
    const auto empty = Draw(&width);
    ExpectColour(PixelAt(empty, width, {0, 0, 0}), {0, 51, 102}, "empty model: no origin marker");
}

TEST_F(EntityPassOnScreen, ModelOfTwentyThousandTrianglesIsDrawnWhole)
{
    // Far over the shared 512-entry buffers: 10,020 positions and 60,000 indices.
    ScopedWorkDir dir;
    std::filesystem::create_directory("Models");
    ASSERT_TRUE(dense_figure::WriteDenseFigure("Models/figure.fbx"));
    ASSERT_EQ(InitializeModelImport(), 0);
    LoadModel(Player.model, "figure.fbx");
    ASSERT_EQ(Player.model.indices.size(), 60000u);
    ASSERT_GT(Player.model.positions.size(), 10000u);
    entities.push_back(Player.entity);
    SetEntityTransform(Player.entity, TranslationMatrix(0, 0.3f, 0));
    // A box drawn before the model and a wall drawn after the pass use the shared buffers as ever.
    entities.push_back(BoxAt(StaticCcd, -0.6f, 0.3f));
    sceneView = LookAtMatrix({0, 0.3f, -2}, {0, 0.3f, 0}, {0, 1, 0});

    for (int frame = 0; frame < 2; ++frame) { // the second frame draws from the buffers filled by the first
        SCOPED_TRACE(frame);
        int width = 0;
        const auto image = Draw(&width);
        // The figure stands 0.6 m tall on the body's foot (y = 0): chest, head and both legs are white.
        ExpectColour(PixelAt(image, width, {0, 0.39f, 0}), {255, 255, 255}, "chest");
        ExpectColour(PixelAt(image, width, {0, 0.56f, 0}), {255, 255, 255}, "head");
        ExpectColour(PixelAt(image, width, {0.03f, 0.08f, 0}), {255, 255, 255}, "one leg");
        ExpectColour(PixelAt(image, width, {-0.03f, 0.08f, 0}), {255, 255, 255}, "the other leg");
        ExpectColour(PixelAt(image, width, {0, 0.08f, 0}), {0, 51, 102}, "between the legs");
        ExpectColour(PixelAt(image, width, {0.25f, 0.39f, 0}), {0, 51, 102}, "beside the figure");
        ExpectColour(PixelAt(image, width, {-0.6f, 0.3f, -0.5f}), {255, 255, 255}, "the box");
    }
    // The shared index buffer is bound again for the primitives that follow.
    int width = 0;
    BeginFrame();
    UseProgram(testProgram);
    objectWorld = identityMatrix;
    DrawModel(Player.model, false);
    objectWorld = TranslationMatrix(0.6f, 0.3f, 0);
    DrawBox({0.1f, 0.1f, 0.1f}, {1, 0, 0, 1}, {1, 1, 1, 1});
    objectWorld = identityMatrix;
    std::vector<std::uint8_t> rgba;
    UINT w = 0, h = 0;
    ASSERT_TRUE(ReadBackBuffer(GraphicsContext.swapChain, &rgba, &w, &h));
    width = static_cast<int>(w);
    PresentFrame();
    ExpectColour(PixelAt(rgba, width, {0.6f, 0.3f, -0.1f}), {255, 0, 0}, "a box after the model");
    fbxImporter->Destroy(false);
    fbxManager->Destroy();
    fbxImporter = nullptr;
    fbxManager = nullptr;
}

TEST_F(EntityPassOnScreen, ShortcutsLeaveEveryPixelAsDrawingOneByOne)
{
    // 3,500 boxes in seven layers, the farthest first: more than one full batched draw in view after
    // culling (the boxes of the first draw's end are in the near layers, not hidden behind others),
    // and many beside or behind the view; turned every way, in every colour. And a model whose
    // positions repeat (each corner written once per triangle) with one that is not a number, its
    // markers on.
    const std::size_t first = kept.size();
    const Float3 size{0.2f, 0.1f, 0.15f};
    for (int k = 0; k < 3500; ++k) {
        auto* motionState = new btDefaultMotionState(btTransform(
            btQuaternion(btVector3(1, 2, 3).normalized(), 0.01f * static_cast<float>(k)),
            btVector3(-12.0f + static_cast<float>(k % 50) * 0.5f, -3.0f + static_cast<float>(k / 50 % 10) * 0.6f,
                      18.0f - static_cast<float>(k / 500) * 4.0f)));
        const std::int32_t kinds[3] = {StaticCcd, Kinematic, Dynamic};
        Entity* e =
            CreateEntityWithInertia(kinds[k % 3], Box, 0, {size.x, size.y, size.z}, motionState, {0, 0, 0}, nullptr);
        const int states[4] = {ACTIVE_TAG, ISLAND_SLEEPING, WANTS_DEACTIVATION, DISABLE_SIMULATION};
        e->body->forceActivationState(states[k % 4]);
        kept.push_back(e);
        entities.push_back(e);
    }
    Mesh& mesh = Player.model;
    for (int t = 0; t < 300; ++t) {
        const float a = static_cast<float>(t % 20) * 40.0f, b = static_cast<float>(t / 20) * 40.0f;
        for (const Float3 corner : {Float3{0, a, b}, Float3{0, a + 40, b}, Float3{0, a, b + 40}}) {
            mesh.indices.push_back(static_cast<std::uint32_t>(mesh.positions.size()));
            mesh.positions.push_back(corner);
        }
    }
    std::size_t inView = 0;
    const Matrix viewProjection = MultiplyMatrices(sceneView, sceneProjection);
    for (std::size_t i = first; i < kept.size(); ++i)
        inView += !BoxOutsideView(GetEntityMatrix(kept[i]), size, viewProjection);
    ASSERT_GT(inView, 2048u + 100u);
    ASSERT_LT(inView, 3500u - 100u);
    mesh.positions[7] = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
    entities.push_back(Player.entity);
    SetEntityTransform(Player.entity, TranslationMatrix(0, 0.3f, 0));
    DebugToggles.showPhysics = true;

    int width = 0;
    for (int frame = 0; frame < 2; ++frame) { // the second frame reuses the projected markers
        SCOPED_TRACE(frame);
        const auto quick = DrawBothWaysAlike(&width);
        // Not an empty picture: boxes and the red markers cover much of it.
        std::size_t drawn = 0, red = 0;
        for (std::size_t i = 0; i + 3 < quick.size(); i += 4) {
            drawn += quick[i] != 0 || quick[i + 1] != 51 || quick[i + 2] != 102;
            red += quick[i] == 255 && quick[i + 1] == 0 && quick[i + 2] == 0;
        }
        EXPECT_GT(drawn, 20000u);
        EXPECT_GT(red, 100u);
    }
    DebugToggles.showPhysics = false;
}

TEST_F(EntityPassOnScreen, DenseModelNumbersPlacedApartAlikeBothWays)
{
    // 6,000 positions on a patch of the screen, each written twice (as unwelded meshes do): far
    // more numbers than fit, so they are placed apart; drawn with the shortcuts or one by one, the
    // same numbers and squares, and not the blot of every number.
    Mesh& mesh = Player.model;
    for (int k = 0; k < 3000; ++k) {
        const Float3 p{static_cast<float>(k % 60) * 40.0f, 0, static_cast<float>(k / 60) * 40.0f}; // 5.6 px apart
        for (int copy = 0; copy < 2; ++copy) {
            mesh.indices.push_back(static_cast<std::uint32_t>(mesh.positions.size()));
            mesh.positions.push_back(p);
        }
    }
    // And a row across the whole view and beyond both edges.
    for (int k = 0; k < 2000; ++k) {
        mesh.indices.push_back(static_cast<std::uint32_t>(mesh.positions.size()));
        mesh.positions.push_back({1000, 0, -6000.0f + static_cast<float>(k) * 6.0f});
    }
    entities.push_back(Player.entity);
    SetEntityTransform(Player.entity, TranslationMatrix(0, 0.3f, 0));
    DebugToggles.showPhysics = true;
    int width = 0;
    const auto quick = DrawBothWaysAlike(&width);
    // Squares for every position, and numbers beside them: black ink (red under 255/6000 ~ 0) on
    // part of the screen but not over the patch of squares as a whole.
    std::size_t red = 0, ink = 0;
    for (std::size_t i = 0; i + 3 < quick.size(); i += 4) {
        red += quick[i] == 255 && quick[i + 1] == 0 && quick[i + 2] == 0;
        ink += quick[i] < 60 && quick[i + 1] < 20 && quick[i + 2] < 40;
    }
    EXPECT_GT(red, 2000u);
    EXPECT_GT(ink, 300u);
    EXPECT_LT(ink, red * 4);
    DebugToggles.showPhysics = false;
}

TEST_F(EntityPassOnScreen, NumbersSetDigitByDigitLookAsTheirOwnTexts)
{
    const std::uint64_t values[] = {0, 7, 10, 99, 1000, 240000, 18446744073709551615ull};
    auto draw = [&](bool byDigits) {
        BeginFrame();
        for (std::size_t k = 0; k < std::size(values); ++k) {
            // Fractional positions: each quarter of a pixel picks its own glyph images.
            const float x = 100.25f + static_cast<float>(k) * 3.3f, y = 50.6f + static_cast<float>(k) * 14.1f;
            const std::uint32_t color = 0xFF000000u + static_cast<std::uint32_t>(k * 40);
            if (byDigits) {
                QueueNumber(consolasFont, values[k], x, y, 12, color);
            } else {
                const std::wstring text = std::to_wstring(values[k]);
                QueueText(consolasFont, text, x, y, 12, color, 0);
            }
        }
        FlushText(consolasFont);
        std::vector<std::uint8_t> rgba;
        UINT w = 0, h = 0;
        EXPECT_TRUE(ReadBackBuffer(GraphicsContext.swapChain, &rgba, &w, &h));
        PresentFrame();
        return rgba;
    };
    const auto digits = draw(true);
    const auto texts = draw(false);
    EXPECT_TRUE(digits == texts);
    // The font of the test machines sets digits side by side: the digit path itself was compared.
    ASSERT_FALSE(consolasFont.digitLayouts.empty());
    EXPECT_TRUE(consolasFont.digitLayouts.front().sideBySide);
    std::size_t inked = 0;
    for (std::size_t i = 0; i + 3 < digits.size(); i += 4) inked += digits[i + 2] != 102;
    EXPECT_GT(inked, 200u);
}

TEST_F(EntityPassOnScreen, BatchedBoxesStillReportAFailedUpload)
{
    entities.push_back(BoxAt(StaticCcd, 0, 0));
    for (const bool batched : {true, false}) {
        SCOPED_TRACE(batched);
        entityPassShortcuts.batchBoxes = batched;
        FailGraphicsCall(GraphicsCall::Map, static_cast<HRESULT>(0x8007000E));
        testing::internal::CaptureStderr();
        int width = 0;
        Draw(&width);
        const std::string boxes = testing::internal::GetCapturedStderr();
        ClearGraphicsFaults();
        EXPECT_NE(boxes.find("Unable to map buffer data."), std::string::npos) << boxes;
    }
    entityPassShortcuts = EntityPassShortcuts{};
}

} // namespace
