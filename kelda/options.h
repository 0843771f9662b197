// kelda's command line. The dialogue on standard input is the same with or
// without options; the options add to what a run does:
//   --delay             account for the recording delay (word# 55) as *NMOT
//                       does with its delay field
//   --spectrum FILE     write a velocity spectrum: per CDP group, one trace
//                       per trial velocity from --vmin to --vmax in steps of
//                       --vstep, its samples the semblance x 32767
//   --picks FILE        write VELF cards picked from the spectrum
// and the parameters of the spectrum and the picks.
#pragma once

#include <string>

namespace kelda {

struct Options {
    bool help = false;
    bool delay = false;
    std::string spectrum;  // spectrum file; empty: none
    std::string picks;     // VELF card file; empty: none
    int vmin = 1000;       // trial velocities, length units per s
    int vmax = 5000;
    int vstep = 50;
    int semblance_ms = 20;       // semblance window length, ms
    int pick_window_ms = 100;    // one pick at most per window of this length
    double min_semblance = 0.3;  // picks below this semblance are dropped
    double max_decrease = 10.0;  // percent the interval velocity may fall from one pick to the next

    bool wants_spectrum() const { return !spectrum.empty() || !picks.empty(); }
};

// Parses argv; false with a message in err for an unknown option or a value
// out of its range.
bool parse_options(int argc, const char* const* argv, Options& o, std::string& err);

// Why the spectrum or the picks may not be written under their names: the
// same file as the input, the panel output or each other; empty when they
// may.
std::string name_clash(const Options& o, const std::string& input, const std::string& output);

// The --help text.
std::string options_help();

}  // namespace kelda
