/*
 * Turns the parsed option texts into a SurveyParams and holds the usage text. params_from_args
 * reads the bounded integers first, then the fixed words, the seed and the lists; its helpers
 * return false with a message in err, and the first failure ends the chain, leaving the parameters
 * partly filled. The list helpers append to the vectors they fill, so the caller must pass a
 * SurveyParams whose lists are still empty.
 */
#include "tools/synth/options.h"

#include <cmath>

namespace seis::synth {

// The last sentence lists the header words and must be kept in step with the ones write_traces
// sets in main.cpp.
const char* const kSynthSummary =
    "Usage: synth --out FILE [options]\n"
    "\n"
    "Writes a synthetic raw field file (word# 1 = 0): shots x channels traces in shot\n"
    "order, each the sum of hyperbolic reflections t = sqrt(t0^2 + (x/v(t0))^2) shifted\n"
    "by the source and receiver statics, plus optional noise; and, on request, the\n"
    "deck cards that describe it.  Shot k (from 0) has SSN first-ssn + k and shot\n"
    "station first-shot-station + k * shot-step; offsets and CDP numbers (receiver +\n"
    "shot station) follow the geometry cards.  The same options give the same bytes.\n"
    "Words written: 1 = 0, 2 channels, 6 field file, 8 channel, 15 (1 live, 2 dead),\n"
    "55 delay, 58 samples, 59 interval, 92 SSN; all others 0.\n";

namespace {

using cli::to_int;
using cli::to_real;

// Reads one integer option within lo to hi, both included. out changes only on success, and the
// cast to int loses nothing because the callers' limits lie within 16 bits.
bool int_opt(const cli::Args& a, const char* name, long long lo, long long hi, int& out,
             std::string& err) {
    long long v = 0;
    if (!to_int(a.get(name), lo, hi, v)) {
        err = std::string("--") + name + " must be an integer from " + std::to_string(lo) + " to " +
              std::to_string(hi) + ", not \"" + a.get(name) + "\"";
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

// Only the number's form is tested here; no range is applied to the value.
bool real_opt(const cli::Args& a, const char* name, double& out, std::string& err) {
    if (!to_real(a.get(name), out)) {
        err = std::string("--") + name + " must be a number, not \"" + a.get(name) + "\"";
        return false;
    }
    return true;
}

// "A:B" into two texts.
bool pair_of(const std::string& item, std::string& a, std::string& b) {
    // Splits at the first colon, so a second one stays in b. Either half may come out empty; the
    // callers leave it to the number conversion to judge the halves.
    auto c = item.find(':');
    if (c == std::string::npos) return false;
    a = item.substr(0, c);
    b = item.substr(c + 1);
    return true;
}

// Fills either random_max or values, never both. "random:5" sets random_max to 5, while "3,-2,0"
// appends three shifts in samples, where a negative one is allowed.
bool statics_opt(const cli::Args& a, const char* name, StaticShifts& out, std::string& err) {
    std::string text = a.get(name);
    // Returns false as well as setting the message, so each failure below can be written as
    // "return bad()".
    auto bad = [&] {
        err = std::string("--") + name + " must be a list of integers or random:N, not \"" + text +
              "\"";
        return false;
    };
    // rfind with start position 0 can match only at the beginning, which makes it a prefix test.
    // The 7 below is the length of "random:".
    if (text.rfind("random:", 0) == 0) {
        long long m = 0;
        if (!to_int(text.substr(7), 0, 10000, m)) return bad();
        out.random_max = static_cast<int>(m);
        return true;
    }
    for (const auto& item : cli::split(text, ',')) {
        long long v = 0;
        if (!to_int(item, -10000, 10000, v)) return bad();
        out.values.push_back(static_cast<int>(v));
    }
    return true;
}

bool velocity_opt(const cli::Args& a, SurveyParams& params, std::string& err) {
    std::string text = a.get("velocity");
    auto bad = [&] {
        err = "--velocity must be T:V pairs or one velocity, integers, not \"" + text + "\"";
        return false;
    };
    long long v = 0;
    // No colon means a single velocity, stored as one point at t0 = 0, the same form as a pair
    // list with one entry.
    if (text.find(':') == std::string::npos) {
        if (!to_int(text, 1, 32767, v)) return bad();
        params.velocity.push_back({0, static_cast<int>(v)});
        return true;
    }
    for (const auto& item : cli::split(text, ',')) {
        std::string ts, vs;
        long long t = 0;
        // pair_of must come first: it fills ts and vs, which the conversions after it read. Times
        // may be 0, but velocities start at 1.
        if (!pair_of(item, ts, vs) || !to_int(ts, 0, 32767, t) || !to_int(vs, 1, 32767, v))
            return bad();
        params.velocity.push_back({static_cast<int>(t), static_cast<int>(v)});
    }
    return true;
}

// Unlike the velocity pairs, times and amplitudes are real numbers, and an amplitude may be
// negative.
bool events_opt(const cli::Args& a, SurveyParams& params, std::string& err) {
    std::string text = a.get("events");
    for (const auto& item : cli::split(text, ',')) {
        std::string ts, as;
        Event e{};
        if (!pair_of(item, ts, as) || !to_real(ts, e.t0_ms) || !to_real(as, e.amplitude)) {
            err = "--events must be T0:A pairs, not \"" + text + "\"";
            return false;
        }
        params.events.push_back(e);
    }
    return true;
}

// Each item becomes one channel range: "3:5-8" marks channels 5 to 8 of SSN 3, and "3:5" is stored
// as the range 5 to 5. The message quotes the item that failed and not the whole list.
bool dead_opt(const cli::Args& a, SurveyParams& params, std::string& err) {
    std::string text = a.get("dead");
    for (const auto& item : cli::split(text, ',')) {
        std::string ss, cs;
        long long ssn = 0, c1 = 0, c2 = 0;
        bool ok = pair_of(item, ss, cs) && to_int(ss, 1, 32767, ssn);
        if (ok) {
            // Channels start at 1 and carry no sign, so the first dash can only be the range mark.
            auto dash = cs.find('-');
            if (dash == std::string::npos) {
                ok = to_int(cs, 1, 32767, c1);
                c2 = c1;
            } else {
                ok = to_int(cs.substr(0, dash), 1, 32767, c1) &&
                     to_int(cs.substr(dash + 1), 1, 32767, c2);
            }
        }
        if (!ok) {
            err = "--dead must be SSN:CHANNEL or SSN:FIRST-LAST items, not \"" + item + "\"";
            return false;
        }
        params.dead.push_back({static_cast<int>(ssn), static_cast<int>(c1), static_cast<int>(c2)});
    }
    return true;
}

bool elevation_opt(const cli::Args& a, SurveyParams& params, std::string& err) {
    std::string text = a.get("elevation");
    auto bad = [&] {
        err = "--elevation must be STA:Z points or one elevation, not \"" + text + "\"";
        return false;
    };
    double z = 0;
    // One elevation without a station becomes a single point at station 0. As the surface is
    // constant beyond its points, that gives the same height everywhere.
    if (text.find(':') == std::string::npos) {
        if (!to_real(text, z)) return bad();
        params.elevation.push_back({0, z});
        return true;
    }
    for (const auto& item : cli::split(text, ',')) {
        std::string ss, zs;
        long long st = 0;
        // Stations may be negative, so "-5:120" is a valid point; the colon, not the dash,
        // separates the parts.
        if (!pair_of(item, ss, zs) || !to_int(ss, -32768, 32767, st) || !to_real(zs, z))
            return bad();
        params.elevation.push_back({static_cast<int>(st), z});
    }
    return true;
}

}  // namespace

bool params_from_args(const cli::Args& a, SurveyParams& s, std::string& err) {
    // The chain stops at the first bad option, so err names that one. The bounds keep each value
    // within a signed 16-bit word; only the station number and its step may be negative, and
    // delay, first field file, gap and shots per RN may be 0.
    if (!int_opt(a, "shots", 1, 32767, s.shots, err) ||
        !int_opt(a, "channels", 1, 32767, s.channels, err) ||
        !int_opt(a, "samples", 1, 32767, s.samples, err) ||
        !int_opt(a, "interval", 1, 32767, s.interval_us, err) ||
        !int_opt(a, "delay", 0, 32767, s.delay_ms, err) ||
        !int_opt(a, "first-ssn", 1, 32767, s.first_ssn, err) ||
        !int_opt(a, "first-ffid", 0, 32767, s.first_ffid, err) ||
        !int_opt(a, "first-shot-station", -32768, 32767, s.first_shot_station, err) ||
        !int_opt(a, "shot-step", -32768, 32767, s.shot_step, err) ||
        !int_opt(a, "gap", 0, 32767, s.gap, err) ||
        !int_opt(a, "shots-per-rn", 0, 32767, s.shots_per_rn, err))
        return false;
    // Kept as text, like the two source offsets below: the digits after the point decide the
    // horizontal multiplier, and "25.0" and "25" would be the same once converted to a number.
    s.spacing = a.get("spacing");
    std::string unit = a.get("unit");
    if (unit == "feet") {
        s.unit = 0;
    } else if (unit == "meters") {
        s.unit = 1;
    } else {
        err = "--unit must be feet or meters";
        return false;
    }
    std::string spread = a.get("spread");
    if (spread == "end") {
        s.spread = Spread::kEnd;
    } else if (spread == "end-back") {
        s.spread = Spread::kEndBack;
    } else if (spread == "split") {
        s.spread = Spread::kSplit;
    } else {
        err = "--spread must be end, end-back or split";
        return false;
    }
    s.inline_offset = a.get("inline-offset");
    s.cross_offset = a.get("cross-offset");
    std::string cards = a.get("shot-cards");
    if (cards != "sn" && cards != "snsn") {
        err = "--shot-cards must be sn or snsn";
        return false;
    }
    s.snsn = cards == "snsn";
    long long seed = 0;
    // The upper bound is the largest value to_int can deliver through a long long, so the cast to
    // unsigned below keeps the number unchanged.
    if (!to_int(a.get("seed"), 0, INT64_MAX, seed)) {
        err = "--seed must be a non-negative integer";
        return false;
    }
    s.seed = static_cast<uint64_t>(seed);
    // Evaluated from left to right, stopping at the first failure; a later reader therefore never
    // overwrites an earlier message.
    return velocity_opt(a, s, err) && events_opt(a, s, err) &&
           real_opt(a, "frequency", s.frequency, err) && real_opt(a, "noise", s.noise, err) &&
           statics_opt(a, "source-statics", s.source_statics, err) &&
           statics_opt(a, "receiver-statics", s.receiver_statics, err) && dead_opt(a, s, err) &&
           elevation_opt(a, s, err) && real_opt(a, "elevation-jitter", s.elevation_jitter, err) &&
           real_opt(a, "source-depth", s.source_depth, err);
}

}  // namespace seis::synth
