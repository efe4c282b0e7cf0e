// Raw Input on Windows: the real interface (<windows.h>) and the HID usages of <hidusage.h>.
#pragma once

#include "platform/win32.h"

#include <hidusage.h>
