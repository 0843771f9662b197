// The predictive deconvolution run over the selected records, plain (decon
// menu F4, batch d) or with its step displays (decon menu F7).
#pragma once

namespace qlook {

// Why a run with these parameters cannot start on the current input, or
// nullptr: the working arrays hold traces and windows of at most 1024
// samples and filters of at most 200 taps; the acquisition file is not a
// trace file.
const char* decon_refusal(int length);

// Deconvolves every selected trace of the input into the same trace of the
// output: filter length `length`, white noise `white` (a fraction of R[0]),
// prediction-distance code `alpha`; `steps` 1 draws every trace's steps and
// keeps the last one on the screen until a key is pressed. nullptr when the
// run went through, else its message (nothing written when it could not
// start).
const char* decon_run(int length, double white, int alpha, int steps);

}  // namespace qlook
