// XInput on Windows: the real interface.
#pragma once

#include "platform/win32.h"

#include <xinput.h>
