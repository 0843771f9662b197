// The synthetic survey: what the command line asks for (SurveyParams), checked
// and turned into a field geometry (Survey) that answers, for every trace,
// the stations, offset, CDP, statics and dead flag the generator uses.
//
// Shot k (0-based, in file order) has SSN first_ssn + k, field file number
// first_ffid + k and shot station first_shot_station + k * shot_step.  The
// receiver of a channel stands at the shot station plus the channel's
// relative station of the spread.  Distances follow the geometry cards:
// offset = |(shot station - receiver station) * spacing + in-line offset|,
// combined with the perpendicular offset as sqrt(x^2 + p^2); the CDP number
// is receiver station + shot station.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace seis::synth {

enum class Spread { kEnd, kEndBack, kSplit };

struct VelocityPair {
    int t_ms;
    int velocity;  // length units per second
};

struct Event {
    double t0_ms;      // zero-offset time
    double amplitude;  // peak amplitude of the wavelet
};

// Static shifts in samples: a list taken cyclically, or random integers in
// [-random_max, random_max] drawn from the seed (random_max >= 0).
struct StaticShifts {
    std::vector<int> values;
    int random_max = -1;
};

struct DeadTraces {
    int ssn;
    int first_channel;
    int last_channel;
};

struct ElevationPoint {
    int station;
    double elevation;
};

struct SurveyParams {
    int shots = 10;
    int channels = 24;
    int samples = 1000;
    int interval_us = 2000;
    int delay_ms = 0;
    int first_ssn = 1;
    int first_ffid = 1;
    int first_shot_station = 100;
    int shot_step = 1;
    std::string spacing = "25";  // card text of the station spacing
    int unit = 1;                // 0 feet, 1 meters
    Spread spread = Spread::kEnd;
    int gap = 1;                // stations between the shot and the nearest receiver
    std::string inline_offset;  // card texts; empty: not on the cards
    std::string cross_offset;
    bool snsn = true;      // SNSN cards rather than one SN card per shot
    int shots_per_rn = 0;  // 0: every shot in repeat shot 1
    std::vector<VelocityPair> velocity;
    std::vector<Event> events;
    double frequency = 25.0;        // Ricker peak frequency, Hz
    StaticShifts source_statics;    // per shot, in file order
    StaticShifts receiver_statics;  // per receiver station, from the lowest one
    double noise = 0.0;             // standard deviation of the noise
    uint64_t seed = 1;
    std::vector<DeadTraces> dead;
    std::vector<ElevationPoint> elevation;
    double elevation_jitter = 0.0;
    double source_depth = 0.0;
};

// One trace as built.
struct TraceTruth {
    int ssn = 0;
    int ffid = 0;
    int rn = 1;
    int shot_station = 0;
    int channel = 0;
    int receiver_station = 0;
    int cdp = 0;
    double offset = 0.0;  // length units
    int w19 = 0;          // offset times the multiplier, as the geometry stores it
    int source_static = 0;
    int receiver_static = 0;
    bool dead = false;
};

class Survey {
  public:
    // Checks the parameters and derives the geometry; empty with a message when
    // the survey cannot be built or does not fit the format.
    static std::optional<Survey> make(const SurveyParams& params, std::string& err);

    const SurveyParams& params() const { return params_; }
    int hormult() const { return hormult_; }
    int64_t trace_count() const { return static_cast<int64_t>(params_.shots) * params_.channels; }

    int ssn(int shot) const { return params_.first_ssn + shot; }
    int ffid(int shot) const { return params_.first_ffid + shot; }
    int rn(int shot) const {
        return params_.shots_per_rn > 0 ? shot / params_.shots_per_rn + 1 : 1;
    }
    int shot_station(int shot) const {
        return params_.first_shot_station + shot * params_.shot_step;
    }
    // Receiver station of channel ch (1-based) relative to the shot station.
    int relative_station(int ch) const { return relative_[static_cast<size_t>(ch - 1)]; }

    TraceTruth trace(int shot, int ch) const;

    // Velocity at zero-offset time t0, piecewise linear between the pairs,
    // constant before the first and after the last.
    double velocity_at(double t0_ms) const;

    // Surface elevation of a station in hundredths of the length unit.
    long elevation_cents(int station) const;

    int min_station() const { return min_station_; }
    int max_station() const { return max_station_; }
    int min_receiver() const { return min_receiver_; }
    int min_cdp() const { return min_cdp_; }

  private:
    explicit Survey(const SurveyParams& params) : params_(params) {}
    bool derive(std::string& err);
    int source_static(int shot) const;
    int receiver_static(int station) const;
    int word19(int shot_station, int receiver_station) const;

    SurveyParams params_;
    int hormult_ = 1;
    std::vector<int> relative_;
    float spacing_f_ = 0, ioff_f_ = 0,
          poff_f_ = 0;  // as the cards read them, times hormult for offsets
    double spacing_ = 0, ioff_ = 0, poff_ = 0;
    int min_station_ = 0, max_station_ = 0, min_receiver_ = 0, min_cdp_ = 0;
    std::unordered_set<int64_t> dead_;
};

// The keyed hash behind every random choice: the same seed and keys give
// the same value on every machine.
uint64_t mix64(uint64_t seed, uint64_t a, uint64_t b);

}  // namespace seis::synth
