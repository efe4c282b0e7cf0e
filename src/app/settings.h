// Every key of ./config.ini under its own name, plus the derived window rectangle, aspect ratio and
// screen extents. Read once by LoadConfiguration; nothing writes it afterwards.
#pragma once

#include <cstdint>

#include "platform/win32.h"

struct SettingsRecord {
    // display
    bool Fullscreen = false;
    std::int32_t WindowWidth = 0;
    std::int32_t WindowHeight = 0;
    std::int32_t WindowX = 0;
    std::int32_t WindowY = 0;
    bool Borderless = false;
    bool VSync = false;
    bool TripleBuffering = false;
    std::int32_t ResolutionX = 0;
    std::int32_t ResolutionY = 0;
    std::uint8_t TexFiltering = 0;
    std::uint8_t TexMipMap = 0;
    std::uint8_t TexQuality = 0;
    std::uint8_t AAKind = 0;
    std::int32_t AAMult = 0;
    std::uint8_t AOKind = 0;
    std::int32_t AOResolution = 0;
    std::uint8_t ShadKind = 0;
    std::int32_t ShadResolution = 0;
    std::uint8_t Reflections = 0;
    std::uint8_t PostProcessing = 0;
    std::uint8_t Particles = 0;
    std::uint8_t MiscFX = 0;
    float RenderDistance1 = 0.0f;
    float RenderDistance2 = 0.0f;
    bool Subtitles = false;
    std::uint8_t SubtitlesSettings = 0;
    // game
    bool Debug = false;
    bool Cheats = false;
    std::uint8_t Difficulty = 0;
    bool CameraWobble = false;
    std::uint8_t LanguageMain = 0;
    std::uint8_t LanguageAudio = 0;
    std::uint8_t LanguageSub = 0;
    // controls
    float mSensibility = 0.0f;
    float xSensibility = 0.0f;
    bool InvertMouseXAxis = false;
    bool InvertMouseYAxis = false;
    bool InvertControllerXAxis = false;
    bool InvertControllerYAxis = false;
    std::int32_t kForward = 0;
    std::int32_t kBackward = 0;
    std::int32_t kLeft = 0;
    std::int32_t kRight = 0;
    std::int32_t kSprint = 0;
    std::int32_t kJump = 0;
    std::int32_t kAction = 0;
    std::int32_t kDevConsole = 0;
    std::int32_t kSnapshot = 0;
    std::int32_t kPause = 0;
    // derived
    RECT windowRect = {};
    float aspectRatio = 0.0f;
    float screenLeft = 0.0f;
    float screenRight = 0.0f;
    float screenTop = 0.0f;
    float screenBottom = 0.0f;
};

extern SettingsRecord Settings;

// Reads ./config.ini (relative to the working directory) into Settings with the defaults, warnings
// and derived fields of the configuration rules.
void LoadConfiguration();
// The file LoadConfiguration reads; tests point it elsewhere.
extern const wchar_t* configurationPath;
