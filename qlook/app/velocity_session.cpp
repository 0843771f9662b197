/*
 * Opening a session validates the settings and both files, indexes the input's traces by CDP and
 * derives the number of analysis locations. Moving to a location takes its traces and spectrum
 * from the background result, from the location left last, or from a fresh read, then rebuilds the
 * moveout panel with that location's picks and starts computing a neighbour. Edited picks collect
 * in a map by location, and saving merges them all into the cards read at opening. The background
 * thread reads the session's setup and CDP index and writes the look-ahead data, so it must be
 * joined before the main thread touches that data or changes the others.
 */
#include "qlook/app/velocity_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/safe_output.h"
#include "common/trace_io.h"
#include "qlook/app/forms.h"
#include "qlook/data/header.h"
#include "qlook/platform/dos_files.h"

namespace qlook {

namespace {

constexpr int kMostCdpsPerLocation = 999;
constexpr int kMostVelocities = 500;

std::string range_error(const char* what, int low, int high) {
    return std::string("Error: ") + what + " must be from " + std::to_string(low) + " to " +
           std::to_string(high) + ".";
}

// A bare name gives "." and a file directly under the root gives "/", since cutting at the slash
// would leave an empty string there.
std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

ScanSettings VelocitySetup::scan() const {
    ScanSettings s;
    s.vmin = vmin;
    s.vmax = vmax;
    s.vstep = vstep;
    s.semblance_ms = semblance_ms;
    // The form's percentage becomes a ratio here: 50 gives 0.5.
    s.stretch = static_cast<float>(stretch_percent) / 100.0f;
    return s;
}

std::string velf_comment(const VelocitySetup& s) {
    return "VELF cards of qlook's velocity analysis of " + s.input + ": " +
           std::to_string(s.cdps_per_location) + " CDPs per location every " +
           std::to_string(s.cdp_step) + " CDPs, velocities " + std::to_string(s.vmin) + " to " +
           std::to_string(s.vmax) + " step " + std::to_string(s.vstep) + ", semblance window " +
           std::to_string(s.semblance_ms) + " ms, stretch mute " +
           std::to_string(s.stretch_percent) + " %";
}

VelocitySession::~VelocitySession() {
    stop_background();
}

// A thread that has finished but was not joined is still joinable, so it passes through here too.
// The flag goes back to false only after the join; otherwise the next background computation would
// start already cancelled. A cancelled spectrum may be incomplete, so the look-ahead data is
// always dropped.
void VelocitySession::stop_background() {
    if (background_.joinable()) {
        cancel_ = true;
        background_.join();
        cancel_ = false;
    }
    ahead_ = LocationData();
    ahead_k_ = -1;
}

// The result stays in ahead_ with ahead_k_ set, so a later go_to() to that location still uses it.
void VelocitySession::wait_for_background() {
    if (background_.joinable()) background_.join();
}

std::string VelocitySession::open(const VelocitySetup& setup) {
    // Must come before any member changes, because the running thread reads the setup, the path
    // and the CDP index.
    stop_background();
    setup_ = setup;
    input_path_.clear();
    velf_path_.clear();
    cdps_.clear();
    file_.clear();
    edited_.clear();
    // The location count is set again only after the last check, so after a failed open it stays 0
    // and go_to() refuses every location.
    first_cdp_ = locations_ = samples_ = interval_us_ = 0;
    location_ = -1;
    gather_.clear();
    spectrum_.clear();
    panel_.clear();
    picks_.clear();
    unsaved_ = false;
    behind_ = LocationData();
    const VelocitySetup& s = setup_;
    if (s.cdps_per_location < 1 || s.cdps_per_location > kMostCdpsPerLocation)
        return range_error("CDPs per location", 1, kMostCdpsPerLocation);
    if (s.cdp_step < 1 || s.cdp_step > 32767) return range_error("The CDP step", 1, 32767);
    if (s.vmin < 1 || s.vmin >= s.vmax || s.vmax > 32767)
        return "Error: the velocity range must be 1 <= min < max <= 32767.";
    // Counts both ends of the range: 1500 to 4500 by 50 gives 3000 / 50 + 1 = 61 trial velocities.
    if (s.vstep < 1 || (s.vmax - s.vmin) / s.vstep + 1 > kMostVelocities)
        return "Error: the velocity step must give 1 to " + std::to_string(kMostVelocities) +
               " trial velocities.";
    if (s.stretch_percent < 1 || s.stretch_percent > 99)
        return range_error("The stretch mute", 1, 99);

    // The input: whole traces of CDP gathers, CDPs increasing.
    if (const std::string why = input_file_problem(s.input.c_str()); !why.empty())
        return "Error: " + why + ".";
    input_path_ = resolve_dos_name(s.input);
    if (const std::string why = trace_file_problem(input_path_); !why.empty())
        return "Error: " + why + ".";
    seis::TraceFile f;
    if (const std::string why = f.open(input_path_, seis::TraceFile::Mode::kRead, s.input);
        !why.empty())
        return "Error: " + why + ".";
    seis::Header h{};
    if (f.traces() < 1 || f.read_header(0, h) != seis::TraceIo::kOk)
        return "Error: " + s.input + " holds no trace.";
    if (seis::word(h, seis::kRecordIndexCode) != seis::kCdpGatherData)
        return "Error: " + s.input + " is not a file of CDP gathers (word# 1 is " +
               std::to_string(seis::word(h, seis::kRecordIndexCode)) + ").";
    samples_ = f.samples();
    interval_us_ = seis::word(h, seis::kSampleInterval);
    if (interval_us_ < 1 || samples_ < 2)
        return "Error: " + s.input + " has no sample interval (word# 59) or too few samples.";
    // Reads one header word per trace and folds each run of equal CDPs into one entry. A CDP that
    // returns after a higher one is an error, so cdps_ ends up strictly increasing, which the
    // binary search in read_location() relies on.
    for (long k = 0; k < f.traces(); ++k) {
        int16_t cdp = 0;
        if (f.read_word(k, seis::kCdp, cdp) != seis::TraceIo::kOk)
            return "Error: trace " + std::to_string(k + 1) + " of " + s.input + " cannot be read.";
        if (!cdps_.empty() && cdp == cdps_.back().cdp) {
            ++cdps_.back().count;
            continue;
        }
        if (!cdps_.empty() && cdp < cdps_.back().cdp)
            return "Error: the CDPs of " + s.input + " do not increase (CDP " +
                   std::to_string(cdp) + " at trace " + std::to_string(k + 1) + ").";
        cdps_.push_back({cdp, k, 1});
    }
    // The window must cover at least one sample interval and at most the record. The lower limit
    // in the message is rounded up to whole ms: an interval of 2500 us gives 3.
    if (s.semblance_ms * 1000 < interval_us_ || s.semblance_ms > length_ms())
        return range_error("The semblance window (ms)", (interval_us_ + 999) / 1000, length_ms());

    // The VELF file: another file than the input, VELF cards or nothing yet,
    // and a name a result can be renamed over.
    if (s.velf.empty()) return "Error: no VELF file is named.";
    velf_path_ = resolve_dos_name(s.velf);
    struct stat in {
    }, out{};
    // Comparing device and inode also catches the same file reached through a link or another
    // spelling. If the VELF file does not exist yet, its stat fails and the test is passed over.
    if (::stat(velf_path_.c_str(), &out) == 0 && ::stat(input_path_.c_str(), &in) == 0 &&
        in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        return "Error: the VELF file " + s.velf + " is the input file.";
    std::string err;
    if (!read_velf_file(velf_path_, file_, err)) return "Error: " + err + ".";
    if (!seis::check_output_name(velf_path_, err)) return "Error: " + s.velf + ": " + err + ".";
    const std::string folder = folder_of(velf_path_);
    // Renaming a temporary file over the result needs write permission on the folder, not just on
    // the file.
    if (::access(folder.c_str(), W_OK) != 0)
        return "Error: the folder " + folder + " cannot be written: " + std::strerror(errno) + ".";
    // A rename could replace a read-only file, so its own permission is tested separately; a file
    // that does not exist yet passes.
    if (::access(velf_path_.c_str(), F_OK) == 0 && ::access(velf_path_.c_str(), W_OK) != 0)
        return "Error: " + s.velf + " cannot be written: " + std::strerror(errno) + ".";

    first_cdp_ = cdps_.front().cdp;
    const int span = cdps_.back().cdp - first_cdp_;
    // Only full locations count, except that an input shorter than one location still gives one.
    // With 5 CDPs every 10 and CDPs 101 to 150, span is 49 and (49 - 4) / 10 + 1 = 5; the last
    // location covers 141 to 145.
    locations_ =
        span < s.cdps_per_location - 1 ? 1 : (span - (s.cdps_per_location - 1)) / s.cdp_step + 1;
    return {};
}

// Runs on either the main or the background thread, so it opens its own file and writes only to d.
// Failures are left in d.error, for go_to() to report when the location is asked for.
void VelocitySession::read_location(int k, LocationData& d, unsigned threads,
                                    const std::atomic<bool>* cancel) const {
    d = LocationData();
    d.k = k;
    seis::TraceFile f;
    if (const std::string why = f.open(input_path_, seis::TraceFile::Mode::kRead, setup_.input);
        !why.empty()) {
        d.error = "Error: " + why + ".";
        return;
    }
    // Starts at the first CDP present at or after the location's first, so gaps in the numbering
    // are simply skipped.
    const auto lo = std::lower_bound(cdps_.begin(), cdps_.end(), first_cdp(k),
                                     [](const CdpTraces& c, int cdp) { return c.cdp < cdp; });
    for (auto c = lo; c != cdps_.end() && c->cdp <= last_cdp(k); ++c) {
        // One CDP's traces in one read.
        std::vector<int16_t> words(f.trace_words() * static_cast<size_t>(c->count));
        if (f.read_traces(c->first, words) != c->count) {
            d.error = "Error: the traces of CDP " + std::to_string(c->cdp) + " cannot be read.";
            return;
        }
        for (int j = 0; j < c->count; ++j) {
            const auto* w = words.data() + f.trace_words() * static_cast<size_t>(j);
            GatherTrace t;
            std::copy(w, w + seis::kHeaderWords, t.header.begin());
            t.samples.assign(w + seis::kHeaderWords, w + f.trace_words());
            d.gather.push_back(std::move(t));
        }
    }
    // Only this step receives the cancel flag; the reading before it runs to its end.
    d.spectrum =
        location_spectrum(d.gather, interval_us_, samples_, setup_.scan(), threads, cancel);
}

std::string VelocitySession::go_to(int k) {
    if (k < 0 || k >= locations_) return "Error: no such location.";
    LocationData d;
    if (ahead_k_ == k) {
        // The join makes the thread's writes to ahead_ complete and visible before they are moved
        // out.
        if (background_.joinable()) background_.join();
        d = std::move(ahead_);
    } else {
        stop_background();
        if (behind_.k == k && behind_.error.empty())
            d = std::move(behind_);
        else
            read_location(k, d, seis::thread_count(), nullptr);
    }
    ahead_ = LocationData();
    ahead_k_ = -1;
    // Nothing shown has changed yet, so after an error the old location stays. The look-ahead was
    // cleared above, so trying again reads the file anew.
    if (!d.error.empty()) return d.error;
    const int from = location_;
    if (from >= 0) behind_ = {from, std::move(gather_), std::move(spectrum_), {}};
    gather_ = std::move(d.gather);
    spectrum_ = std::move(d.spectrum);
    location_ = k;
    picks_ = picks_at(k);
    panel_ = moveout_panel(gather_, picks_, interval_us_, samples_, setup_.scan().stretch);
    // The flag concerns only the location shown; earlier edits remain in edited_ and are written
    // by any later save.
    unsaved_ = false;
    // The next location in the direction moved, on every thread: a key that
    // comes before it is done waits the least, and a redraw while picking
    // costs a few milliseconds of the time the threads are shared.
    const int next = from > k ? k - 1 : k + 1;
    // Going from 3 to 2 prepares 1; the first visit, coming from -1, prepares the one after. The
    // old thread was joined on both paths above, which matters because assigning over a joinable
    // std::thread terminates the program.
    if (next >= 0 && next < locations_ && next != behind_.k) {
        ahead_k_ = next;
        background_ = std::thread(
            [this, next] { read_location(next, ahead_, seis::thread_count(), &cancel_); });
    }
    return {};
}

std::vector<VelocityPick> VelocitySession::picks_at(int k) const {
    // An edited location wins even when its picks are empty, so deleted picks do not come back
    // from the file.
    if (const auto e = edited_.find(k); e != edited_.end()) return e->second;
    const VelfFunction* best = nullptr;
    for (const VelfFunction& fn : file_) {
        if (fn.cdp < first_cdp(k) || fn.cdp > last_cdp(k)) continue;
        // The strict comparison keeps the earlier function on a tie: with middle CDP 103, cards at
        // 102 and then 104 give the one at 102.
        if (!best || std::abs(fn.cdp - middle_cdp(k)) < std::abs(best->cdp - middle_cdp(k)))
            best = &fn;
    }
    std::vector<VelocityPick> out;
    if (best)
        for (const auto& [t, v] : best->pairs) out.push_back({t, v});
    return out;
}

void VelocitySession::set_picks(std::vector<VelocityPick> picks) {
    picks_ = std::move(picks);
    edited_[location_] = picks_;
    unsaved_ = true;
    panel_ = moveout_panel(gather_, picks_, interval_us_, samples_, setup_.scan().stretch);
}

std::vector<VelocityPick> VelocitySession::automatic() const {
    return automatic_picks(spectrum_, setup_.scan(), interval_us_);
}

std::string VelocitySession::save() {
    std::vector<VelfFunction> edited;
    // Takes every location edited since opening, not just the one shown, because file_ keeps the
    // cards as first read and each save merges into them afresh.
    for (const auto& [k, picks] : edited_) {
        VelfFunction fn{middle_cdp(k), {}};
        for (const VelocityPick& p : picks) fn.pairs.push_back({p.time_ms, p.velocity});
        edited.push_back(std::move(fn));
    }
    std::string err;
    // On failure unsaved_ stays true and the edits are kept, so the save can be repeated.
    if (!write_velf_file(velf_path_, merge_velf(file_, edited), {velf_comment(setup_)}, err))
        return "Error: " + err;
    unsaved_ = false;
    return {};
}

}  // namespace qlook
