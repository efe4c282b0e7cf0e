#include "app/game_state.h"

std::int32_t GameState = Starting;
FrameClockRecord FrameClock;
