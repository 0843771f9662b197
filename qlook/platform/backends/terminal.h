// Terminal display (ncursesw): the text screen cell for cell, code page 437
// shown as its Unicode characters; graphics drawn in braille dots (two by
// four per character cell) with the text written in graphics printed on top;
// keys decoded from the terminal's byte sequences.
#pragma once

#include <memory>

#include "qlook/platform/backend.h"

namespace qlook {

// nullptr (with a message on stderr) when the terminal cannot be used.
std::unique_ptr<Backend> make_terminal_backend();

}  // namespace qlook
