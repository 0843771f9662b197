// The velocity spectrum of kelda: for each CDP group, the semblance of its
// moveout-corrected traces over time and a range of trial velocities
// (dsp/semblance.h), and automatic picks from it written as VELF cards.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/safe_output.h"
#include "common/trace_format.h"
#include "dsp/semblance.h"
#include "kelda/input.h"
#include "kelda/options.h"
#include "kelda/scan.h"

namespace kelda {

using seis::scan::kSemblanceScale;
using seis::scan::Pick;
using seis::scan::pick_spectrum;
using seis::scan::Semblance;
using seis::scan::semblance;

// Pairs on one VELF card (a deck line holds 254 characters).
constexpr size_t kMaxPicks = 20;

// "VELF cdp t1 v1 t2 v2 ..." for *NMOT. write_spectrum keeps the
// kMaxPicks strongest picks of a group when it has more.
std::string velf_card(int cdp, const std::vector<Pick>& picks);

// The trial velocities of the options: vmin, vmin + vstep, ... up to vmax.
std::vector<int> spectrum_velocities(const Options& o);

// Computes the spectrum of every group of the scan and writes the spectrum
// file and the VELF cards the options ask for, each under a temporary name.
// They are handed back whole and synced in `results` (spectrum, then cards)
// for the caller to put in place with its other results; without `results`
// they are put in place here.  Returns the error text, empty on success.
std::string write_spectrum(std::FILE* inp, const InputData& d, const ScanParams& p,
                           const Options& o, std::FILE* progress,
                           std::vector<std::unique_ptr<seis::SafeOutput>>* results = nullptr);

}  // namespace kelda
