// XInput on Windows: the real interface.
#pragma once

#include "platform/windows/windows_api.h"

#include <xinput.h>
