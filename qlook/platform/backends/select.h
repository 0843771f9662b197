// Start and end of the virtual PC, on the display a setting chooses.
//
// Settings (environment):
//   QLOOK_DISPLAY   window | terminal | headless; by default the window when a
//                   display is available, the terminal otherwise
//   QLOOK_KEYS      headless: the key script itself (see parse_key_script)
//   QLOOK_KEYFILE   headless: a file holding the key script
//   QLOOK_SNAPSHOT  a path prefix: every display writes <prefix>-exit.txt/.png
//                   when the program ends, the headless one also
//                   <prefix>-01, -02, ... at each "snap" of its script
//   QLOOK_PRINTER, QLOOK_PRINT_PNG  where the printer dump goes (printer.h)
#pragma once

#include "qlook/platform/variant.h"

namespace qlook {

// Creates the machine for the build, opens the display and installs both;
// on failure prints why and ends the program with status 1.
void platform_start(const Variant& variant, const char* title);

// Writes the exit snapshot, closes the display, restores the terminal.
// Runs by itself at program exit; calling it twice is harmless.
void platform_stop();

}  // namespace qlook
