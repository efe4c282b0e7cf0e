// The axis system a generated scene declares in its global settings, and the one chara.fbx carries.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/fbx/fbx_document.h"
#include "platform/fbx/fbx_writer.h"
#include "test_support.h"

namespace {

// UpAxis, UpAxisSign, FrontAxis, FrontAxisSign, CoordAxis, CoordAxisSign as read back from the file.
using Axes = std::array<std::int64_t, 6>;

Axes DeclaredAxes(const std::vector<std::uint8_t>& bytes)
{
    FbxDocument document;
    std::string error;
    EXPECT_TRUE(ParseFbxDocument(bytes.data(), bytes.size(), document, error)) << error;
    const FbxRecord* settings = document.root.Find("GlobalSettings");
    const FbxRecord* properties = settings ? settings->Find("Properties70") : nullptr;
    std::map<std::string, std::int64_t> values;
    if (properties != nullptr)
        for (const FbxRecord& p : properties->children)
            if (p.name == "P" && p.values.size() == 5) values[p.values[0].text] = p.values[4].AsInteger();
    const char* names[] = {"UpAxis", "UpAxisSign", "FrontAxis", "FrontAxisSign", "CoordAxis", "CoordAxisSign"};
    Axes axes{};
    for (std::size_t i = 0; i < axes.size(); ++i) {
        EXPECT_EQ(values.count(names[i]), 1u) << names[i];
        axes[i] = values[names[i]];
    }
    return axes;
}

// coord x up must give front: the format's axis systems are right-handed.
bool RightHanded(const Axes& a)
{
    auto unit = [](std::int64_t axis, std::int64_t sign) {
        std::array<std::int64_t, 3> v{};
        v[static_cast<std::size_t>(axis)] = sign;
        return v;
    };
    const auto up = unit(a[0], a[1]), front = unit(a[2], a[3]), coord = unit(a[4], a[5]);
    const std::array<std::int64_t, 3> cross{coord[1] * up[2] - coord[2] * up[1], coord[2] * up[0] - coord[0] * up[2],
                                            coord[0] * up[1] - coord[1] * up[0]};
    return cross == front;
}

TEST(FbxWriterAxesTest, TheSceneDeclaresTheAxisSystemItIsGiven)
{
    const struct {
        FbxAxisSystem given;
        Axes written;
    } cases[] = {
        {{}, {2, 1, 1, -1, 0, 1}},                    // the default: Z up, front -Y
        {{0, 1, 1, -1, 2, -1}, {0, 1, 1, -1, 2, -1}}, // X up, front -Y
        {{1, 1, 2, 1, 0, 1}, {1, 1, 2, 1, 0, 1}},     // Y up, front +Z
    };
    for (const auto& c : cases) {
        for (std::uint32_t version : {7400u, 7500u}) {
            const FbxDocument document = MakeFbxMeshScene({}, version, "test", c.given);
            const Axes axes = DeclaredAxes(WriteFbxBinary(document, {version, false}));
            EXPECT_EQ(axes, c.written) << version;
            EXPECT_TRUE(RightHanded(axes));
        }
    }
}

// The character's height runs along +x and it faces -y: its file says so, so that other viewers
// stand it up as the game does.
TEST(FbxWriterAxesTest, CharaDeclaresXUpFacingMinusY)
{
    std::ifstream file(SourceDir() / "Models" / "chara.fbx", std::ios::binary);
    ASSERT_TRUE(file);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const Axes axes = DeclaredAxes(bytes);
    EXPECT_EQ(axes, (Axes{0, 1, 1, -1, 2, -1}));
    EXPECT_TRUE(RightHanded(axes));
}

} // namespace
