// Window display (SDL2): the virtual screen scaled into a window at the
// monitor's 4:3 shape, sharp (whole-pixel enlargement, then a smooth last
// step to the window's size); keys from the keyboard events.
#pragma once

#include <memory>
#include <string>

#include "qlook/platform/backend.h"

namespace qlook {

// nullptr (with a message on stderr) when no window can be opened. With a
// `snapshot_prefix`, the key F12 writes the screen as the headless display's
// snapshots (`snapshot_prefix`-01.txt/.png, -02, ...) instead of reaching
// the program: how a scripted window run checks what it showed.
std::unique_ptr<Backend> make_window_backend(const char* title,
                                             const std::string& snapshot_prefix = {});

}  // namespace qlook
