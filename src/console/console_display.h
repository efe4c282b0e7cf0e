// The developer console on screen: the sliding panels, the newest buffer lines in their colours,
// the prompt with the typed text and the blinking cursor.
#pragma once

#include <cstdint>
#include <string>

// Once per frame, first in the end of the frame, with the frame's duration in seconds. Also runs
// the slide and blink animations, and empties the input line while the console is closed.
void DrawConsole(double frameTime);

// One buffer line at height y (pixels from the top): each "&#NN" colour code colours the text
// behind it; text in front of the first code is not drawn. A "&#" not followed by a number is
// plain text.
void DrawConsoleLine(const std::wstring& line, float y);

// The text colour of a colour code: 0 and anything outside 1 to 5 are white.
std::uint32_t ConsoleCodeColor(int code);
