// The filter-characteristics screen: the amplitude response of the band-pass
// operator the filtering run would design.
#pragma once

namespace qlook {

// The screen and its key loop (main menu F4). Works on copies of the sample
// rate, cuts and notch; the operator length becomes `filter_length`.
void characteristics_screen();

// Draws the response for these values (graphics mode, left there); also the
// batch form x.
void show_response(int sample_rate, int low_cut, int high_cut, int notch, int length);

}  // namespace qlook
