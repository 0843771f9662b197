// Snapshots of the virtual PC's screen: a text dump that tests compare, and a
// PNG picture for people.
//
// Text dump: a line "mode 0xMM text 80x25 cursor R,C on|off" or
// "mode 0xMM graphics 640xH", a line "bells N", then in text modes the 25
// rows of the screen (code page 437 shown as UTF-8, trailing blanks dropped);
// in graphics modes "text:" and the 25 rows of text written in graphics, then
// "pixels:" and one line per pixel row, "." for colour 0 and a hex digit for
// the others.
#pragma once

#include <string>

namespace qlook {

class VirtualPc;

std::string text_dump(const VirtualPc& pc);

// Writes `base`.txt and `base`.png; false when either cannot be written.
bool write_snapshot(const VirtualPc& pc, const std::string& base);

}  // namespace qlook
