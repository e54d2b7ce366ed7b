// The real Win32 and DirectDraw calls under the Windows display device (the first
// IDirectDraw interface, found at run time in "ddraw.dll"). Windows builds only.
#pragma once

#include <memory>

#include "display/ddraw_calls.h"

namespace display {

std::unique_ptr<DirectDrawCalls> win32DirectDrawCalls();

}  // namespace display
