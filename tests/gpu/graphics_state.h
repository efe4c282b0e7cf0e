// The graphics state the GPU tests draw with, made and released as the game does: the one window of
// the process, the device and what the start-up stages load. Shared by the suites that draw
// through the system's stages.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "app/game_state.h"
#include "app/settings.h"
#include "app/window.h"
#include "graphics/buffers.h"
#include "graphics/device.h"
#include "graphics/hardware.h"
#include "graphics/shaders.h"
#include "graphics/text.h"

namespace graphics_state {

// Default settings but for a back buffer of width x height filling a window of that size.
inline void UseWindowSize(int width, int height)
{
    Settings = SettingsRecord{};
    Settings.WindowWidth = Settings.ResolutionX = width;
    Settings.WindowHeight = Settings.ResolutionY = height;
    Settings.aspectRatio = static_cast<float>(width) / static_cast<float>(height);
}

// The one window of the process, made at its first use and kept for every suite after.
inline void MakeWindowOnce()
{
    if (!mainWindow) {
        CreateMainWindow(nullptr);
        ShowWindow(mainWindow, SW_SHOW);
    }
    ASSERT_NE(mainWindow, nullptr) << "needs a display";
}

// The start-up stages from the hardware to the starting graphics; the fonts too when asked.
inline void StartGraphics(bool fonts)
{
    ASSERT_EQ(EnumerateHardware(), S_OK);
    ASSERT_EQ(InitializeDirect3D(), S_OK);
    ASSERT_EQ(LoadShaders(), S_OK);
    if (fonts) {
        ASSERT_EQ(CreateFonts(), S_OK);
    }
    ASSERT_EQ(LoadStartingGraphics(), S_OK);
}

// Leaves no device, program, buffer or font behind: the next start makes them again.
inline void StopGraphics()
{
    arialFont = TextFont{};
    consolasFont = TextFont{};
    fontFactory.reset();
    ReleaseDirect3D();
    for (ShaderProgram* program : {&mainProgram, &testProgram, &plainProgram}) {
        for (IUnknown* object : std::initializer_list<IUnknown*>{program->vertexShader, program->pixelShader,
                                                                 program->inputLayout, program->vertexBuffer})
            if (object) object->Release();
        program->vertexShader = nullptr;
        program->pixelShader = nullptr;
        program->inputLayout = nullptr;
        program->vertexBuffer = nullptr;
        program->loaded = false;
    }
    currentProgram = nullptr;
    if (constantBuffer) constantBuffer->Release();
    if (indexBuffer) indexBuffer->Release();
    constantBuffer = indexBuffer = nullptr;
}

} // namespace graphics_state
