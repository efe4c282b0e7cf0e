// Textures and back buffers the machine cannot hold fail the call that makes them, as a refused GL
// allocation does, instead of being promised by the kernel and killing the game at the first clear.
// The machine's room is made small here with an address-space limit a little above what the process
// uses already.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "app/settings.h"
#include "app/window.h"
#include "graphics/device.h"
#include "graphics/hardware.h"
#include "platform/d3d11.h"

namespace {

// Limits the address space to what is in use plus `room` bytes while in scope.
class ScopedRoom {
  public:
    explicit ScopedRoom(std::uint64_t room)
    {
        getrlimit(RLIMIT_AS, &saved);
        long pages = 0;
        if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        rlimit limit = saved;
        limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + room;
        set = setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~ScopedRoom() { setrlimit(RLIMIT_AS, &saved); }
    bool set = false;

  private:
    rlimit saved{};
};

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

class MemoryRoom : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        Settings = SettingsRecord{};
        Settings.WindowWidth = Settings.ResolutionX = 320;
        Settings.WindowHeight = Settings.ResolutionY = 180;
        if (!mainWindow) {
            CreateMainWindow(nullptr);
            ShowWindow(mainWindow, SW_SHOW);
        }
    }
    void TearDown() override { ReleaseDirect3D(); }
};

TEST_F(MemoryRoom, ATextureLargerThanTheRoomIsRefusedAndASmallOneStillMade)
{
    ASSERT_NE(mainWindow, nullptr) << "needs a display";
    ASSERT_EQ(EnumerateHardware(), 0);
    ASSERT_EQ(InitializeDirect3D(), 0);
    D3D11_TEXTURE2D_DESC desc{};
    desc.MipLevels = desc.ArraySize = 1;
    desc.SampleDesc = {1, 0};
    desc.Usage = D3D11_USAGE_DEFAULT;
    struct Case {
        const char* what;
        UINT side;
        DXGI_FORMAT format;
        UINT bind;
        HRESULT expected;
    } cases[] = {
        {"a 16384 x 16384 colour texture (1 GiB)", 16384, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE,
         E_OUTOFMEMORY},
        {"an 8192 x 8192 depth texture (256 MiB)", 8192, DXGI_FORMAT_D32_FLOAT, D3D11_BIND_DEPTH_STENCIL,
         E_OUTOFMEMORY},
        {"a 1024 x 1024 colour texture (4 MiB)", 1024, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE, S_OK},
    };
    for (const Case& c : cases) {
        ScopedRoom room(128 * kMiB);
        ASSERT_TRUE(room.set);
        desc.Width = desc.Height = c.side;
        desc.Format = c.format;
        desc.BindFlags = c.bind;
        ID3D11Texture2D* texture = nullptr;
        EXPECT_EQ(GraphicsContext.device->CreateTexture2D(&desc, nullptr, &texture), c.expected) << c.what;
        EXPECT_EQ(texture != nullptr, c.expected == S_OK) << c.what;
        if (texture) texture->Release();
    }
}

TEST_F(MemoryRoom, ABackBufferLargerThanTheRoomFailsTheDirect3DStageWithItsBox)
{
    ASSERT_NE(mainWindow, nullptr) << "needs a display";
    ASSERT_EQ(EnumerateHardware(), 0);
    Settings.ResolutionX = Settings.ResolutionY = 16384;
    HRESULT result = S_OK;
    testing::internal::CaptureStderr();
    {
        ScopedRoom room(256 * kMiB);
        ASSERT_TRUE(room.set);
        result = InitializeDirect3D();
    }
    const std::string boxes = testing::internal::GetCapturedStderr();
    Settings.ResolutionX = 320;
    Settings.ResolutionY = 180;
    EXPECT_EQ(result, E_OUTOFMEMORY);
    EXPECT_NE(boxes.find("message box [Error]: Unable to create swapchain.\\nError code: "), std::string::npos)
        << boxes;
    EXPECT_NE(boxes.find("(0x8007000E)"), std::string::npos) << boxes;
    // With the room back the same stage succeeds.
    ReleaseDirect3D();
    Settings.ResolutionX = Settings.ResolutionY = 4096;
    EXPECT_EQ(InitializeDirect3D(), S_OK);
    Settings.ResolutionX = 320;
    Settings.ResolutionY = 180;
}

} // namespace
