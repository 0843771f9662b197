// The command line of synth: its option table (the source of --help) and
// the conversion of the options into a SurveyParams.
#pragma once

#include <array>
#include <string>

#include "tools/cli/options.h"
#include "tools/synth/survey.h"

namespace seis::synth {

// The usage line and description of synth, defined in options.cpp. It repeats facts that live
// elsewhere, such as the header words written and the numbering of shots and stations, so a change
// to those has to be made in this text as well.
extern const char* const kSynthSummary;

// One table serves the survey and the section mode. An entry holds the name, the placeholder of
// its value (nullptr for a switch), the default text and the help line. The readers fetch options
// by these names without asking whether they were given, so a renamed option must be renamed there
// too, and a default must pass the reader's own range test: "10" for shots lies within 1 to 32767.
// Samples, interval, velocity, frequency, noise and seed are read by both modes, so a new default
// for one of them changes surveys and sections alike.
inline constexpr std::array kSynthOptions = {
    cli::Option{"help", nullptr, "", "print this text and stop"},
    cli::Option{"out", "FILE", "", "trace file to write (raw field data); required"},
    cli::Option{"cards", "FILE", "", "write the *SORT data cards (PTRN, PN, SHOT, SN/SNSN) here"},
    cli::Option{"truth", "FILE", "", "write a text table of every trace as built here"},
    cli::Option{"se-cards", "FILE", "", "write SE cards (station elevations) for *SURF here"},
    cli::Option{"velf-cards", "FILE", "",
                "write the VELF card of the velocity function for *NMOT here"},
    cli::Option{"shots", "N", "10", "number of shots (field records)"},
    cli::Option{"channels", "N", "24", "recording channels per shot"},
    cli::Option{"samples", "N", "1000", "samples per trace"},
    cli::Option{"interval", "US", "2000", "sample interval, microseconds"},
    cli::Option{"delay", "MS", "0", "recording delay (word# 55), ms; sample 0 lies at this time"},
    cli::Option{"first-ssn", "N", "1",
                "source sequence number (word# 92) of the first shot, +1 per shot"},
    cli::Option{"first-ffid", "N", "1",
                "field file number (word# 6) of the first shot, +1 per shot"},
    cli::Option{"first-shot-station", "N", "100", "station of the first shot"},
    cli::Option{"shot-step", "N", "1",
                "shot station increment from one shot to the next (may be 0 or negative)"},
    cli::Option{
        "spacing", "X", "25",
        "station spacing in length units; goes on PTRN as written (decimals set the multiplier)"},
    cli::Option{"unit", "feet|meters", "meters", "length unit named on the PTRN card"},
    cli::Option{"spread", "end|end-back|split", "end",
                "receivers above the shot station, below it, or half on each side"},
    cli::Option{"gap", "N", "1",
                "stations between the shot and its nearest receiver (split: on each side)"},
    cli::Option{"inline-offset", "X", "",
                "in-line source offset on every SN/SNSN card, as written"},
    cli::Option{"cross-offset", "X", "",
                "perpendicular source offset on every SN/SNSN card, as written"},
    cli::Option{"shot-cards", "sn|snsn", "snsn",
                "one SN card per shot, or one SNSN card per run of shots"},
    cli::Option{"shots-per-rn", "N", "0",
                "shots per repeat shot (RN 1, 2, ... on the cards); 0: no RN field"},
    cli::Option{"velocity", "T:V,...|V", "0:1500,2000:3000",
                "velocity function: (t0 ms, length/s) pairs, linear in t0, or one velocity"},
    cli::Option{"events", "T0:A,...", "300:8000,700:6000,1200:5000,1600:4000",
                "reflections: zero-offset time (ms) and peak amplitude; empty for none"},
    cli::Option{"frequency", "HZ", "25", "peak frequency of the zero-phase Ricker wavelet"},
    cli::Option{"source-statics", "LIST|random:N", "",
                "static shift of each shot in samples (positive: later), list used cyclically"},
    cli::Option{"receiver-statics", "LIST|random:N", "",
                "static shift per receiver station from the lowest one, in samples"},
    cli::Option{"noise", "SD", "0", "standard deviation of random noise added to every live trace"},
    cli::Option{"seed", "N", "1", "seed of the noise, random statics and elevation jitter"},
    cli::Option{"dead", "SSN:CH[-CH],...", "", "dead traces: word# 15 = 2, samples 0"},
    cli::Option{"elevation", "STA:Z,...|Z", "100",
                "surface elevation, linear between the points, constant beyond"},
    cli::Option{"elevation-jitter", "Z", "0",
                "random addition to each station's elevation, in [-Z, Z], steps of 0.01"},
    cli::Option{
        "source-depth", "D", "0",
        "source depth below the surface; SE cards then give source and receiver elevations"},
    cli::Option{"section", nullptr, "",
                "write a zero-offset stacked section (word# 1 = 2) instead of a survey"},
    cli::Option{"traces", "N", "200", "section: traces (CDPs), one per CDP"},
    cli::Option{"first-cdp", "N", "1", "section: CDP number (word# 12) of the first trace"},
    cli::Option{"cdp-interval", "X", "12.5", "section: distance between consecutive CDPs"},
    cli::Option{"diffractors", "CDP:T,...", "", "section: point diffractors at CDP and time (ms)"},
    cli::Option{"planes", "CDP:T:DIP,...", "",
                "section: plane reflectors through CDP and time (ms), dip in degrees (0: flat)"},
    cli::Option{"synclines", "CDP:T:R,...", "",
                "section: synclines, bottom at CDP and time (ms), radius R in length units"},
    cli::Option{"amplitude", "A", "8000", "section: peak amplitude of every event"},
};

// Reads every survey option; false with a message naming the option.
bool params_from_args(const cli::Args& args, SurveyParams& params, std::string& err);

}  // namespace seis::synth
