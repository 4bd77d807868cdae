// The one seam through which the stub's subsystems reach the system.
#pragma once

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
