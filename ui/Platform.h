#pragma once

// The platform library's calls, under the name the window's tests know them by.
#include "platform/Platform.h"
