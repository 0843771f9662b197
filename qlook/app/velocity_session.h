// The velocity analysis of a CDP-gather file: its analysis locations (a
// supergather of consecutive CDPs every `cdp_step` CDPs), the panels of the
// location shown (gather, semblance spectrum, gather after moveout with its
// picks), the picks of every location and their VELF file.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "qlook/data/velf_file.h"
#include "qlook/dsp/velocity_panels.h"

namespace qlook {

// What the parameter form gives.
struct VelocitySetup {
    std::string input;  // the CDP-gather file (a DOS name)
    std::string velf;   // the VELF file read and written (a DOS name)
    int cdps_per_location = 5;
    int cdp_step = 10;
    int vmin = 1500, vmax = 4500, vstep = 50;
    int semblance_ms = 20;
    int stretch_percent = 50;  // the stretch mute ratio in %
    ScanSettings scan() const;
};

// A CDP of the input: its number and its traces.
struct CdpTraces {
    int cdp = 0;
    long first = 0;  // index of its first trace
    int count = 0;
};

// What is read and computed for a location: its traces and spectrum.
struct LocationData {
    int k = -1;
    std::vector<GatherTrace> gather;
    std::vector<seis::scan::Semblance> spectrum;
    std::string error;
};

class VelocitySession {
  public:
    VelocitySession() = default;
    ~VelocitySession();
    VelocitySession(const VelocitySession&) = delete;
    VelocitySession& operator=(const VelocitySession&) = delete;

    // Checks everything before a screen opens: the input is whole traces of
    // CDP gathers in increasing CDP order, the VELF file is readable VELF
    // cards or does not exist and can be written, and every value is in its
    // range.  Empty when all is well, else the message.
    std::string open(const VelocitySetup& setup);

    const VelocitySetup& setup() const { return setup_; }
    int locations() const { return locations_; }
    int location() const { return location_; }
    // The CDPs of location k (first to last) and its middle CDP, the CDP of
    // its VELF card.
    int first_cdp(int k) const { return first_cdp_ + k * setup_.cdp_step; }
    int last_cdp(int k) const { return first_cdp(k) + setup_.cdps_per_location - 1; }
    int middle_cdp(int k) const { return first_cdp(k) + (setup_.cdps_per_location - 1) / 2; }

    int sample_interval_us() const { return interval_us_; }
    int samples() const { return samples_; }
    // Record length in ms: samples times the interval.
    int length_ms() const { return samples_ * interval_us_ / 1000; }

    // Reads location k and computes its spectrum and moveout panel; empty,
    // or why the traces could not be read.  The location left is kept, and
    // the next one in the direction moved is read and computed in the
    // background, on every thread, while the user picks, so that going there
    // takes only the wait for what is left of that work.
    std::string go_to(int k);
    // Waits for the background work (for measurements).
    void wait_for_background();

    const std::vector<GatherTrace>& gather() const { return gather_; }
    const std::vector<seis::scan::Semblance>& spectrum() const { return spectrum_; }
    const std::vector<std::vector<int16_t>>& panel() const { return panel_; }
    const std::vector<VelocityPick>& picks() const { return picks_; }

    // The picks of location k: as edited in this session, else those of the
    // file's function at its middle CDP, else of the file's function nearest
    // the middle among its CDPs; none otherwise.
    std::vector<VelocityPick> picks_at(int k) const;

    // New picks for the location shown: the moveout panel follows at once.
    void set_picks(std::vector<VelocityPick> picks);
    // The automatic picks of the location shown (kelda's --picks).
    std::vector<VelocityPick> automatic() const;

    // Whether the location's picks changed since the last save.
    bool unsaved() const { return unsaved_; }
    // Writes the file read at the start with the edited locations in place
    // of their cards (only those), under a temporary name renamed over it
    // when whole; empty or why not.
    std::string save();

  private:
    void read_location(int k, LocationData& d, unsigned threads,
                       const std::atomic<bool>* cancel) const;
    void stop_background();

    VelocitySetup setup_;
    std::string input_path_, velf_path_;
    std::vector<CdpTraces> cdps_;
    std::vector<VelfFunction> file_;
    std::map<int, std::vector<VelocityPick>> edited_;
    int first_cdp_ = 0;
    int locations_ = 0;
    int location_ = -1;
    int samples_ = 0;
    int interval_us_ = 0;
    std::vector<GatherTrace> gather_;
    std::vector<seis::scan::Semblance> spectrum_;
    std::vector<std::vector<int16_t>> panel_;
    std::vector<VelocityPick> picks_;
    bool unsaved_ = false;
    LocationData behind_;  // the location left last
    LocationData ahead_;   // the one computed in the background
    int ahead_k_ = -1;     // its location, as the main thread knows it
    std::thread background_;
    std::atomic<bool> cancel_{false};
};

// The comment line at the top of the VELF file: what made it.
std::string velf_comment(const VelocitySetup& s);

}  // namespace qlook
