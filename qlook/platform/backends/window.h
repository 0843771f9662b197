// Window display (SDL2): the virtual screen scaled into a window at the
// monitor's 4:3 shape, sharp (whole-pixel enlargement, then a smooth last
// step to the window's size); keys from the keyboard events.
#pragma once

#include <memory>

#include "qlook/platform/backend.h"

namespace qlook {

// nullptr (with a message on stderr) when no window can be opened.
std::unique_ptr<Backend> make_window_backend(const char* title);

}  // namespace qlook
