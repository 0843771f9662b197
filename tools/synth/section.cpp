/*
 * Builds a zero-offset stacked section from point diffractors, dipping planes and synclines, and
 * writes it as CDP stack traces. section_params_from_args checks the options and gathers all
 * events in one list; write_section then makes one header per CDP and calls section_trace, which
 * sums a wavelet at each event's arrival time and adds noise. Times are two-way and distances
 * follow from the CDP number times the CDP interval. section_velocity needs at least one velocity
 * point, which the option reader ensures.
 */
#include "tools/synth/section.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "common/convert.h"
#include "common/trace_format.h"
#include "tools/synth/signal.h"

namespace seis::synth {

namespace {

using cli::to_int;
using cli::to_real;

// Appends the items of one option to p.events. With three set, the third number goes to shape,
// which is the dip in degrees for a plane and the radius for a syncline.
bool events_of(const cli::Args& a, const char* name, SectionEvent::Kind kind, bool three,
               SectionParams& p, std::string& err) {
    const std::string text = a.get(name);
    for (const auto& item : cli::split(text, ',')) {
        const auto parts = cli::split(item, ':');
        SectionEvent e;
        e.kind = kind;
        // The count is tested first, because the conversions after it index parts directly.
        const bool ok = parts.size() == (three ? 3u : 2u) && to_real(parts[0], e.cdp) &&
                        to_real(parts[1], e.t_ms) && (!three || to_real(parts[2], e.shape));
        if (!ok || e.t_ms < 0) {
            err = std::string("--") + name + " must be " + (three ? "CDP:T:X" : "CDP:T") +
                  " items (T in ms, not negative), not \"" + item + "\"";
            return false;
        }
        // Written as a negated comparison so that a NaN is refused as well; the radius test below
        // works the same way.
        if (kind == SectionEvent::kPlane && !(std::abs(e.shape) < 89.0)) {
            err = "--planes: a dip must lie between -89 and 89 degrees, not \"" + item + "\"";
            return false;
        }
        if (kind == SectionEvent::kSyncline && !(e.shape > 0)) {
            err = "--synclines: a radius must be above 0, not \"" + item + "\"";
            return false;
        }
        p.events.push_back(e);
    }
    return true;
}

}  // namespace

bool section_params_from_args(const cli::Args& a, SectionParams& p, std::string& err) {
    auto int_of = [&](const char* name, long long lo, long long hi, int& out) {
        long long v = 0;
        if (!to_int(a.get(name), lo, hi, v)) {
            err = std::string("--") + name + " must be an integer from " + std::to_string(lo) +
                  " to " + std::to_string(hi) + ", not \"" + a.get(name) + "\"";
            return false;
        }
        out = static_cast<int>(v);
        return true;
    };
    auto real_of = [&](const char* name, double& out) {
        if (!to_real(a.get(name), out)) {
            err = std::string("--") + name + " must be a number, not \"" + a.get(name) + "\"";
            return false;
        }
        return true;
    };
    if (!int_of("traces", 1, 32767, p.traces) || !int_of("first-cdp", -32768, 32767, p.first_cdp) ||
        !int_of("samples", 1, 32767, p.samples) || !int_of("interval", 1, 32767, p.interval_us) ||
        !real_of("cdp-interval", p.cdp_interval) || !real_of("amplitude", p.amplitude) ||
        !real_of("frequency", p.frequency) || !real_of("noise", p.noise))
        return false;
    // The last CDP must fit the 16-bit header word: from 32700, 68 traces end at 32767 and 69 are
    // refused.
    if (p.first_cdp + p.traces - 1 > 32767) {
        err = "--first-cdp + --traces - 1 must not exceed 32767";
        return false;
    }
    if (!(p.cdp_interval > 0)) {
        err = "--cdp-interval must be above 0";
        return false;
    }
    long long seed = 0;
    if (!to_int(a.get("seed"), 0, INT64_MAX, seed)) {
        err = "--seed must be a non-negative integer";
        return false;
    }
    p.seed = static_cast<uint64_t>(seed);
    const std::string vtext = a.get("velocity");
    auto bad_velocity = [&] {
        err = "--velocity must be T:V pairs or one velocity, integers, not \"" + vtext + "\"";
        return false;
    };
    for (const auto& item : cli::split(vtext, ',')) {
        const auto parts = cli::split(item, ':');
        long long t = 0, v = 0;
        // A bare velocity is taken only as the first item and becomes a point at time 0. Later in
        // the list it falls through to the pair test and is refused.
        if (parts.size() == 1 && p.velocity.empty() && to_int(parts[0], 1, 32767, v)) {
            p.velocity.push_back({0, static_cast<int>(v)});
            continue;
        }
        if (parts.size() != 2 || !to_int(parts[0], 0, 32767, t) || !to_int(parts[1], 1, 32767, v))
            return bad_velocity();
        p.velocity.push_back({static_cast<int>(t), static_cast<int>(v)});
    }
    // section_velocity reads the first and last points without testing for an empty list.
    if (p.velocity.empty()) return bad_velocity();
    return events_of(a, "diffractors", SectionEvent::kDiffractor, false, p, err) &&
           events_of(a, "planes", SectionEvent::kPlane, true, p, err) &&
           events_of(a, "synclines", SectionEvent::kSyncline, true, p, err);
}

// Linear between the points and constant outside them. With 0:1500 and 2000:3000, 700 ms gives
// 1500 + 1500 * 700 / 2000 = 2025. A segment is reached only when t_ms is not below its start and
// is below its end, so b - a cannot be 0, even when a time is repeated.
double section_velocity(const SectionParams& p, double t_ms) {
    const auto& v = p.velocity;
    if (t_ms <= v.front().first) return v.front().second;
    for (size_t i = 1; i < v.size(); ++i) {
        if (t_ms < v[i].first) {
            const double a = v[i - 1].first, b = v[i].first;
            return v[i - 1].second + (v[i].second - v[i - 1].second) * (t_ms - a) / (b - a);
        }
    }
    return v.back().second;
}

// Computes trace i, counted from 0, as unrounded sums. The result depends only on p and i, so
// traces can be built in any order.
void section_trace(const SectionParams& p, int i, std::vector<double>& out) {
    out.assign(static_cast<size_t>(p.samples), 0.0);
    const double dt_ms = p.interval_us / 1000.0;
    const Wavelet w(p.frequency, dt_ms);
    const double x = (p.first_cdp + i) * p.cdp_interval;
    auto add = [&](double t_ms, double amp) {
        // Arrival time in samples, fraction kept: 701 ms at a 2 ms interval is 350.5, and the
        // wavelet is evaluated around that point and not shifted to a whole sample. The bounds
        // clip it to the trace; an event wholly outside gives lo > hi and adds nothing.
        const double c = t_ms / dt_ms;
        const int lo = std::max(0, static_cast<int>(std::floor(c)) - w.half_length());
        const int hi = std::min(p.samples - 1, static_cast<int>(std::ceil(c)) + w.half_length());
        for (int k = lo; k <= hi; ++k) out[static_cast<size_t>(k)] += amp * w.at(k - c);
    };
    for (const SectionEvent& e : p.events) {
        const double v = section_velocity(p, e.t_ms);
        const double h = x - e.cdp * p.cdp_interval;
        const double tau = e.t_ms / 1000.0;
        if (e.kind == SectionEvent::kDiffractor) {
            // The point lies at depth v * tau / 2 and the path runs there and back. With tau = 0.6
            // s, v = 2000 and h = 800, t = sqrt(0.36 + 0.64) = 1.0 s, and the amplitude falls to
            // 0.6^1.5, about 0.46 of the peak.
            const double t = std::sqrt(tau * tau + 4.0 * h * h / (v * v));
            // Also prevents 0 / 0 for a diffractor at time 0 directly below the trace.
            if (t > 0) add(t * 1000.0, p.amplitude * std::pow(tau / t, 1.5));
        } else if (e.kind == SectionEvent::kPlane) {
            const double b = e.shape * std::numbers::pi / 180.0;
            // Twice the perpendicular distance to the plane, over v. The given time is the
            // vertical one, so at its own CDP a plane at 1000 ms dipping 30 degrees arrives at 866
            // ms. A positive dip deepens towards higher CDPs; where t is not positive the plane
            // gives no event.
            const double t = tau * std::cos(b) + 2.0 * h * std::sin(b) / v;
            if (t > 0) add(t * 1000.0, p.amplitude);
        } else {
            const double zc = v * tau / 2.0 - e.shape;  // depth of the centre
            // A centre at or above the surface is skipped. With v = 2000, tau = 1.0 s and radius
            // 400 the bottom is at 1000 and the centre at 600.
            if (zc <= 0) continue;
            // The normal ray from the surface point through the centre meets
            // the lower arc at an angle atan(h / zc) from the bottom.
            if (std::abs(std::atan2(h, zc)) > std::numbers::pi / 3.0) continue;
            // The ray passes through the centre and on by one radius. For the centre at 600 and
            // radius 400, h = 0 gives 1.0 s, the time asked for, and h = 800 gives d = 1000 and
            // 1.4 s.
            const double d = std::sqrt(h * h + zc * zc);
            add(2.0 * (d + e.shape) / v * 1000.0, p.amplitude);
        }
    }
    if (p.noise > 0) {
        // Sum of 12 uniform numbers less 6: near-normal, unit deviation.
        Xoshiro rng(p.seed * 1000003ULL + static_cast<uint64_t>(i));
        for (auto& s : out) {
            double u = 0;
            // The shift leaves 53 bits, as many as a double holds exactly, and the factor 2^-53
            // scales them to 0 up to but not including 1.
            for (int j = 0; j < 12; ++j) u += static_cast<double>(rng.next() >> 11) * 0x1.0p-53;
            s += p.noise * (u - 6.0);
        }
    }
}

bool write_section(const SectionParams& p, const std::string& path, std::string& err) {
    // The CDP interval is kept as half the station spacing: word# 19 / word# 35
    // over |word# 86 - word# 87|, with the smallest multiplier of 1, 10, 100 or
    // 1000 that makes the spacing whole.
    const double spacing = 2.0 * p.cdp_interval;
    // An interval of 12.5 gives spacing 25 and multiplier 1; 6.25 gives 12.5 and multiplier 10.
    // The tolerance absorbs binary rounding. A spacing with more than three decimals ends at 1000,
    // and the offset word is then rounded.
    int mult = 1;
    while (mult < 1000 && std::abs(spacing * mult - std::round(spacing * mult)) > 1e-9) mult *= 10;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        err = "cannot create " + path;
        return false;
    }
    std::vector<double> amp;
    std::vector<int16_t> samples(static_cast<size_t>(p.samples));
    bool ok = true;
    for (int i = 0; i < p.traces && ok; ++i) {
        const int cdp = p.first_cdp + i;
        // Picks stations that add up to the CDP and lie 2 apart for an even CDP, 3 for an odd one:
        // CDP 8 gives shot 3 and receiver 5, CDP 7 gives 2 and 5. floor, unlike integer division,
        // keeps this true for negative CDPs.
        const int shot = static_cast<int>(std::floor(cdp / 2.0)) - 1;
        const int receiver = cdp - shot;
        const double offset = (receiver - shot) * spacing * mult;
        // The difference is always positive, so only the upper limit needs a test. A CDP interval
        // of 6000 fails at an odd CDP: 3 * 12000 = 36000. This return bypasses the common close
        // below, hence the fclose here.
        if (offset > 32767) {
            std::fclose(f);
            err = "--cdp-interval too large for the offset word (word# 19)";
            return false;
        }
        Header h{};
        word(h, kRecordIndexCode) = kCdpStackData;
        word(h, kChannels) = 1;
        word(h, kRecordKeyWord) = kCdp;
        word(h, kCdp) = static_cast<int16_t>(cdp);
        word(h, kTraceNumber) = 1;
        word(h, kTraceId) = kLiveTrace;
        word(h, kFold) = 1;
        word(h, kOffset) = static_cast<int16_t>(std::lround(offset));
        word(h, kHorizontalMultiplier) = static_cast<int16_t>(mult);
        word(h, kSampleCount) = static_cast<int16_t>(p.samples);
        word(h, kSampleInterval) = static_cast<int16_t>(p.interval_us);
        word(h, kReceiverStation) = static_cast<int16_t>(receiver);
        word(h, kShotStation) = static_cast<int16_t>(shot);
        word(h, kEndOfRecord) = 1;
        section_trace(p, i, amp);
        // Overlapping events and noise can sum to more than 16 bits hold, so the value passes
        // through clamp16 before it is stored.
        for (size_t k = 0; k < samples.size(); ++k)
            samples[k] = seis::clamp16(seis::round32(amp[k]));
        ok = write_trace(f, h, samples);
    }
    // Reached after a failed write too, so the stream is closed either way; a failing close counts
    // as a write error because the last buffered traces may be lost there.
    if (std::fclose(f) != 0) ok = false;
    if (!ok) err = "cannot write " + path;
    return ok;
}

}  // namespace seis::synth
