/*
 * Checks a requested survey against the ranges of 16-bit words and turns it into the geometry of
 * single traces. make runs derive once, which validates the parameters and fills the spread table,
 * the station limits, the multiplier and the dead set; trace, velocity_at and elevation_cents then
 * rely on that state without checking it again. Random statics and elevation jitter are hashed
 * from the seed and a shot or station number, so they do not depend on the order in which traces
 * are asked for. Distances are held in double for the offset and in float for word19.
 */
#include "tools/synth/survey.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/convert.h"
#include "tools/synth/multiplier.h"

namespace seis::synth {

// The keys are folded in one after the other, so a and b are not interchangeable. fin maps 0 to 0;
// the added constants keep a zero seed from staying zero.
uint64_t mix64(uint64_t seed, uint64_t a, uint64_t b) {
    // splitmix64 finaliser over the seed and the two keys.
    auto fin = [](uint64_t z) {
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    };
    uint64_t h = fin(seed + 0x9e3779b97f4a7c15ULL);
    h = fin(h ^ (a + 0x9e3779b97f4a7c15ULL));
    return fin(h ^ (b + 0x632be59bd9b4e019ULL));
}

namespace {

// These keep the three kinds of draw apart: a receiver static and an elevation jitter of the same
// station come from different hashes. Changing a number changes the surveys that existing seeds
// produce.
constexpr uint64_t kSourceKey = 1, kReceiverKey = 2, kElevationKey = 3;

// Takes a wide integer so that sums can be tested before they are narrowed.
bool fits16(long long v) {
    return v >= -32768 && v <= 32767;
}

// Uniform integer in [-m, m] for a key.
int random_in(uint64_t seed, uint64_t what, uint64_t key, int m) {
    // m must not be negative. With m = 3 the span is 7, the remainder runs from 0 to 6 and the
    // result from -3 to 3; m = 0 gives 0.
    uint64_t span = 2 * static_cast<uint64_t>(m) + 1;
    return static_cast<int>(mix64(seed, what, key) % span) - m;
}

// derive limits channels to 32767, which fits in the low 20 bits, so two different pairs cannot
// share a key. SSN 3, channel 5 gives 3 * 1048576 + 5 = 3145733.
int64_t dead_key(int ssn, int ch) {
    return (static_cast<int64_t>(ssn) << 20) | ch;
}

}  // namespace

std::optional<Survey> Survey::make(const SurveyParams& params, std::string& err) {
    Survey s(params);
    if (!s.derive(err)) return std::nullopt;
    return s;
}

// The first failed check sets err and leaves the members partly filled; make then discards the
// object. The order matters: the counts are checked before they size the spread table and bound
// the loops below.
bool Survey::derive(std::string& err) {
    const SurveyParams& p = params_;
    auto fail = [&](const std::string& m) {
        err = m;
        return false;
    };
    if (p.shots < 1 || p.shots > 32767) return fail("--shots must be 1 to 32767");
    if (p.channels < 1 || p.channels > 32767) return fail("--channels must be 1 to 32767");
    if (p.samples < 1 || p.samples > 32767) return fail("--samples must be 1 to 32767");
    if (p.interval_us < 1 || p.interval_us > 32767) return fail("--interval must be 1 to 32767 us");
    if (p.delay_ms < 0 || p.delay_ms > 32767) return fail("--delay must be 0 to 32767 ms");
    if (p.first_ssn < 1 || p.first_ssn + p.shots - 1 > 32767)
        return fail("the SSNs (--first-ssn and --shots) must lie within 1 to 32767");
    if (p.first_ffid < 0 || p.first_ffid + p.shots - 1 > 32767)
        return fail("the field file numbers (--first-ffid and --shots) must lie within 0 to 32767");
    if (p.gap < 0) return fail("--gap must not be negative");
    if (p.spread == Spread::kSplit && (p.gap < 1 || p.channels < 2))
        return fail("a split spread needs --gap of 1 or more and at least 2 channels");
    if (p.shots_per_rn < 0) return fail("--shots-per-rn must not be negative");

    // Distances as the cards carry them.
    if (!is_decimal_field(p.spacing)) return fail("--spacing must be a decimal number");
    spacing_ = std::strtod(p.spacing.c_str(), nullptr);
    if (!(spacing_ > 0)) return fail("--spacing must be positive");
    std::vector<std::string> fields{p.spacing};
    std::string ioff = p.inline_offset, poff = p.cross_offset;
    // With a perpendicular offset alone, the in-line offset becomes an explicit 0 and joins the
    // fields the multiplier is found for.
    if (!poff.empty() && ioff.empty()) ioff = "0";
    for (const auto* t : {&ioff, &poff}) {
        if (t->empty()) continue;
        if (!is_decimal_field(*t)) return fail("offset \"" + *t + "\" must be a decimal number");
        fields.push_back(*t);
    }
    std::string merr;
    hormult_ = common_multiplier(fields, merr);
    // A multiplier of 0 signals failure, with the reason in merr.
    if (hormult_ == 0) return fail(merr);
    ioff_ = ioff.empty() ? 0.0 : std::strtod(ioff.c_str(), nullptr);
    poff_ = poff.empty() ? 0.0 : std::strtod(poff.c_str(), nullptr);
    spacing_f_ = static_cast<float>(spacing_);
    // The two offsets are stored already multiplied, the spacing is not: its users multiply it by
    // hormult_ themselves.
    ioff_f_ = static_cast<float>(ioff_) * static_cast<float>(hormult_);
    poff_f_ = static_cast<float>(poff_) * static_cast<float>(hormult_);

    // The spread.
    relative_.resize(static_cast<size_t>(p.channels));
    // With an odd channel count the extra channel of a split spread goes to the high side: 5
    // channels with gap 1 stand at -2, -1, 1, 2, 3.
    int nl = p.channels / 2;
    for (int c = 0; c < p.channels; ++c) {
        int r = 0;
        switch (p.spread) {
            case Spread::kEnd:
                r = p.gap + c;
                break;
            case Spread::kEndBack:
                // The last channel is the nearest here: 4 channels with gap 1 stand at -4, -3, -2,
                // -1.
                r = c - (p.gap + p.channels - 1);
                break;
            case Spread::kSplit:
                r = c < nl ? c - p.gap - nl + 1 : p.gap + (c - nl);
                break;
        }
        if (!fits16(r)) return fail("the spread reaches beyond 16-bit station numbers");
        relative_[static_cast<size_t>(c)] = r;
    }

    // Every station, CDP and offset must fit a 16-bit word.
    min_station_ = min_receiver_ = min_cdp_ = INT32_MAX;
    max_station_ = INT32_MIN;
    int rel_min = *std::min_element(relative_.begin(), relative_.end());
    int rel_max = *std::max_element(relative_.begin(), relative_.end());
    for (int k = 0; k < p.shots; ++k) {
        // Computed in 64 bits, so that a large shot number times the step is caught by fits16
        // instead of wrapping.
        long long s =
            static_cast<long long>(p.first_shot_station) + static_cast<long long>(k) * p.shot_step;
        if (!fits16(s) || !fits16(s + rel_min) || !fits16(s + rel_max))
            return fail(
                "shot or receiver stations exceed 16 bits (see --first-shot-station, --shot-step)");
        long long lo = s + rel_min, hi = s + rel_max;
        // The CDP is receiver plus shot station, so it can leave 16 bits while both stations fit:
        // shot 20000 with a receiver at 20001 gives 40001.
        if (!fits16(lo + s) || !fits16(hi + s))
            return fail(
                "CDP numbers (receiver + shot station) exceed 16 bits; use smaller station "
                "numbers");
        // The shot station takes part because it can lie outside its own spread, as with an end
        // spread and a positive gap.
        min_station_ = static_cast<int>(std::min<long long>({min_station_, s, lo}));
        max_station_ = static_cast<int>(std::max<long long>({max_station_, s, hi}));
        min_receiver_ = static_cast<int>(std::min<long long>(min_receiver_, lo));
        min_cdp_ = static_cast<int>(std::min<long long>(min_cdp_, lo + s));
    }
    // The largest offset belongs to one of the outermost channels.
    for (int r : {rel_min, rel_max}) {
        // The same float expression as in word19, with -r for shot minus receiver, so the limit is
        // tested on the value that word19 converts.
        float x = std::fabs(static_cast<float>(-r) * (spacing_f_ * static_cast<float>(hormult_)) +
                            ioff_f_);
        if (poff_f_ != 0) x = std::sqrt(x * x + poff_f_ * poff_f_);
        if (x > 32767.0f)
            return fail("offsets times the multiplier " + std::to_string(hormult_) +
                        " exceed 32767; reduce --spacing, --channels or --gap");
    }

    // Velocity function.
    if (p.velocity.empty()) return fail("--velocity needs at least one velocity");
    if (p.velocity.size() > 29) return fail("--velocity has more than 29 pairs (one VELF card)");
    for (size_t i = 0; i < p.velocity.size(); ++i) {
        const auto& v = p.velocity[i];
        if (v.t_ms < 0 || v.t_ms > 32767) return fail("velocity times must be 0 to 32767 ms");
        if (v.velocity < 1 || v.velocity > 32767) return fail("velocities must be 1 to 32767");
        if (i > 0 && v.t_ms < p.velocity[i - 1].t_ms) return fail("velocity times must increase");
    }
    for (const auto& e : p.events) {
        // The negated comparison also rejects NaN, which would pass a plain "less than 0" test.
        // The same form is used for the other floating-point parameters below.
        if (!(e.t0_ms >= 0) || e.t0_ms > 1.0e6) return fail("event times must be 0 to 1000000 ms");
        if (!(std::fabs(e.amplitude) <= 1.0e6))
            return fail("event amplitudes must lie within +-1000000");
    }
    // Half the sampling rate: 2000 us gives 250 Hz.
    double nyquist = 500000.0 / p.interval_us;
    if (!(p.frequency >= 0.5) || p.frequency > nyquist)
        return fail("--frequency must lie between 0.5 Hz and the Nyquist frequency");
    if (!(p.noise >= 0) || p.noise > 1.0e6) return fail("--noise must be 0 to 1000000");
    for (const auto* st : {&p.source_statics, &p.receiver_statics}) {
        if (st->random_max > 10000) return fail("random statics must be at most 10000 samples");
        for (int v : st->values)
            if (v < -10000 || v > 10000) return fail("statics must lie within +-10000 samples");
    }

    // Dead traces.
    for (const auto& d : p.dead) {
        if (d.ssn < p.first_ssn || d.ssn >= p.first_ssn + p.shots)
            return fail("dead trace SSN " + std::to_string(d.ssn) + " is not in the survey");
        if (d.first_channel < 1 || d.last_channel > p.channels || d.first_channel > d.last_channel)
            return fail("dead channels " + std::to_string(d.first_channel) + "-" +
                        std::to_string(d.last_channel) + " are not channels of the survey");
        // Overlapping ranges are harmless, since the set keeps one entry per trace.
        for (int c = d.first_channel; c <= d.last_channel; ++c) dead_.insert(dead_key(d.ssn, c));
    }

    // Elevations.
    for (size_t i = 0; i < p.elevation.size(); ++i) {
        if (!(std::fabs(p.elevation[i].elevation) < 1.0e6))
            return fail("elevations must lie within +-1000000");
        // Stations must strictly increase because elevation_cents divides by the distance between
        // neighbours.
        if (i > 0 && p.elevation[i].station <= p.elevation[i - 1].station)
            return fail("elevation stations must increase");
    }
    if (!(p.elevation_jitter >= 0) || p.elevation_jitter > 10000)
        return fail("--elevation-jitter must be 0 to 10000");
    if (!(p.source_depth >= 0) || p.source_depth > 10000)
        return fail("--source-depth must be 0 to 10000");
    return true;
}

// A random_max of 0 or more takes precedence over the list. The draw is keyed by SSN, whereas the
// list is indexed by shot: values 2, -1 give shots 0, 1, 2 the shifts 2, -1, 2.
int Survey::source_static(int shot) const {
    const auto& s = params_.source_statics;
    if (s.random_max >= 0)
        return random_in(params_.seed, kSourceKey, static_cast<uint64_t>(ssn(shot)), s.random_max);
    if (s.values.empty()) return 0;
    return s.values[static_cast<size_t>(shot) % s.values.size()];
}

// Depends on the station alone, so a receiver keeps its static from shot to shot. Adding 32768
// makes the key non-negative for the lowest 16-bit station; the list starts at min_receiver_,
// which keeps its index non-negative too.
int Survey::receiver_static(int station) const {
    const auto& s = params_.receiver_statics;
    if (s.random_max >= 0)
        return random_in(params_.seed, kReceiverKey, static_cast<uint64_t>(station + 32768),
                         s.random_max);
    if (s.values.empty()) return 0;
    return s.values[static_cast<size_t>(station - min_receiver_) % s.values.size()];
}

int Survey::word19(int shot_station, int receiver_station) const {
    // Single precision throughout, as the geometry computes it.
    float x = static_cast<float>(shot_station - receiver_station) *
                  (spacing_f_ * static_cast<float>(hormult_)) +
              ioff_f_;
    if (x < 0) x = -x;
    if (poff_f_ != 0) x = std::sqrt(x * x + poff_f_ * poff_f_);
    return trunc32(x);
}

// shot counts from 0 and ch from 1; neither is checked, and a channel outside the spread would
// index past relative_.
TraceTruth Survey::trace(int shot, int ch) const {
    TraceTruth t;
    t.ssn = ssn(shot);
    t.ffid = ffid(shot);
    t.rn = rn(shot);
    t.shot_station = shot_station(shot);
    t.channel = ch;
    t.receiver_station = t.shot_station + relative_station(ch);
    t.cdp = t.receiver_station + t.shot_station;
    // The in-line offset is added with its sign before the magnitude is taken: shot 100, receiver
    // 104, spacing 25 and offset 10 give -100 + 10, hence an offset of 90.
    double dx = (t.shot_station - t.receiver_station) * spacing_ + ioff_;
    t.offset = std::sqrt(dx * dx + poff_ * poff_);
    t.w19 = word19(t.shot_station, t.receiver_station);
    t.source_static = source_static(shot);
    t.receiver_static = receiver_static(t.receiver_station);
    t.dead = dead_.count(dead_key(t.ssn, ch)) != 0;
    return t;
}

double Survey::velocity_at(double t0) const {
    const auto& v = params_.velocity;
    if (t0 < v.front().t_ms) return v.front().velocity;
    for (size_t j = 1; j < v.size(); ++j) {
        // Reaching pair j means t0 is not below the time of pair j - 1, so t2 > t1 and two pairs
        // with equal times cannot cause a division by zero. Pairs (0, 2000) and (1000, 3000) give
        // 2500 at 500 ms.
        if (t0 < v[j].t_ms) {
            double t1 = v[j - 1].t_ms, t2 = v[j].t_ms;
            return v[j - 1].velocity + (v[j].velocity - v[j - 1].velocity) * (t0 - t1) / (t2 - t1);
        }
    }
    return v.back().velocity;
}

long Survey::elevation_cents(int station) const {
    const auto& e = params_.elevation;
    double z = 0;
    if (e.empty()) {
        z = 0;
    } else if (station <= e.front().station) {
        z = e.front().elevation;
    } else if (station >= e.back().station) {
        z = e.back().elevation;
    } else {
        // The station lies strictly between the first and last point here, so an interval is
        // found. Points (100, 10.0) and (110, 12.0) give 11.0 at station 105, or 1100 cents.
        for (size_t j = 1; j < e.size(); ++j) {
            if (station < e[j].station) {
                z = e[j - 1].elevation + (e[j].elevation - e[j - 1].elevation) *
                                             (station - e[j - 1].station) /
                                             (e[j].station - e[j - 1].station);
                break;
            }
        }
    }
    long cents = round32(z * 100.0);
    // The jitter is drawn in whole cents: 0.25 adds -25 to 25, and a value that rounds to 0 cents
    // adds nothing. derive's limit of 10000 keeps the number within an int.
    long j = std::lround(params_.elevation_jitter * 100.0);
    if (j > 0)
        cents += random_in(params_.seed, kElevationKey, static_cast<uint64_t>(station + 32768),
                           static_cast<int>(j));
    return cents;
}

}  // namespace seis::synth
