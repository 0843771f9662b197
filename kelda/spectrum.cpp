/*
 * Turns each CDP group of a sorted trace file into a semblance panel, one output trace per trial
 * velocity, and into one card of time and velocity picks. For each group, write_spectrum seeks to
 * its first trace, gathers the live traces up to the group's end, has the semblance computed for
 * all velocities at once, then writes the panel and the card from that same result. Either output
 * may be left out by an empty name, and its null pointer then skips every later step for it.
 * Nothing is handed over or put in place until all groups are done.
 */
#include "kelda/spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "common/amplitude.h"
#include "common/convert.h"
#include "common/safe_output.h"
#include "dsp/scan_moveout.h"
#include "kelda/delay.h"

namespace kelda {

using seis::Header;
using seis::word;
using seis::scan::sample_interval_seconds;

namespace {

std::string cannot_write(const std::string& name) {
    return "\nERROR: Cannot write " + name + "!";
}

}  // namespace

// The pairs follow in the order of picks: CDP 105 with 400 ms at 1800 and 900 ms at 2300 gives
// "VELF 105 400 1800 900 2300" and a newline. An empty list would give a card without pairs, so
// write_spectrum does not call it then.
std::string velf_card(int cdp, const std::vector<Pick>& picks) {
    std::string card = "VELF " + std::to_string(cdp);
    for (const Pick& p : picks)
        card += " " + std::to_string(p.time_ms) + " " + std::to_string(p.velocity);
    return card + "\n";
}

// Needs a vstep above zero, or the loop would not advance. vmax is included only when a step lands
// on it: 1500 to 2050 by 100 ends at 2000.
std::vector<int> spectrum_velocities(const Options& o) {
    std::vector<int> v;
    for (int x = o.vmin; x <= o.vmax; x += o.vstep) v.push_back(x);
    return v;
}

std::string write_spectrum(std::FILE* inp, const InputData& d, const ScanParams& p,
                           const Options& o, std::FILE* progress,
                           std::vector<std::unique_ptr<seis::SafeOutput>>* results) {
    const std::vector<int> velocities = spectrum_velocities(o);
    // Each result under a temporary name in its folder, renamed into place
    // only when complete.
    std::unique_ptr<seis::SafeOutput> spec, cards;
    std::string why;
    // Both outputs are opened before any trace is read, so a name that cannot be used stops the
    // run before the long computation.
    for (auto [name, out] : {std::pair{&o.spectrum, &spec}, std::pair{&o.picks, &cards}}) {
        if (name->empty()) continue;
        *out = std::make_unique<seis::SafeOutput>();
        if (!seis::check_output_name(*name, why) || !(*out)->open(*name, why) || !(*out)->stream())
            return "\nERROR: Cannot create " + *name + "! " + why;
    }
    const float dt = sample_interval_seconds(d.sample_interval());
    const double dt_ms = d.sample_interval() / 1000.0;
    // Both lengths become sample counts. At an interval of 4000, dt_ms is 4, so a semblance_ms of
    // 40 gives a half window of 5 samples and a pick_window_ms of 100 gives 25. The pick window is
    // held to at least one sample.
    const int half = seis::round32(o.semblance_ms / dt_ms / 2.0);
    const int window = std::max(1, seis::round32(o.pick_window_ms / dt_ms));
    const size_t nsamp = static_cast<size_t>(p.nsamp);
    std::vector<int16_t> amp(static_cast<size_t>(d.msam)), out(nsamp);

    std::fprintf(progress, "\nSPECTRUM: CDP-group  picks (ms:velocity)");
    for (int g = 0; g < p.groups; ++g) {
        const int first = p.group_first(g);
        const int limit = first + p.group_size;
        // The group's live traces, the delay accounted when asked.
        std::vector<Header> headers;
        std::vector<std::vector<int16_t>> traces;
        // trace_offset is indexed by CDP counted from cdpfs_data and holds a trace count, which
        // the trace length turns into a byte position.
        const int64_t start = d.trace_offset[static_cast<size_t>(first - d.cdpfs_data)];
        if (seis::seek64(inp, start * d.trace_length(), SEEK_SET) != 0)
            return "\nERROR: Cannot read the input data!";
        for (;;) {
            Header h{};
            const seis::TraceRead r = seis::read_trace(inp, h, amp);
            // cut_error is asked before the end of the file is accepted; otherwise a file cut
            // during the run would pass as a group that is merely short of traces.
            if (r != seis::TraceRead::kOk) {
                // A file shorter than measured was cut under the run.
                if (std::string cut = cut_error(inp, d); !cut.empty()) return cut;
                if (r == seis::TraceRead::kEnd) break;
                return "\nERROR: Cannot read the input data!";
            }
            // The limit is tested before the trace kind, so a dead trace of a later CDP ends the
            // group too. Stopping at the first such trace relies on the file being in ascending
            // CDP order.
            if (word(h, seis::kCdp) >= limit) break;
            if (word(h, seis::kTraceId) != seis::kLiveTrace) continue;
            // The delay must be accounted before the copies below are taken, because header and
            // samples are both kept in their adjusted form. amp itself is reused by the next read.
            if (p.delay) account_delay(h, amp);
            headers.push_back(h);
            traces.push_back(amp);
        }
        // Traces of different kept factors are compared by their amplitudes
        // (common/amplitude.h): each moved-out trace times its factor.  Of
        // one factor (or none) they are compared by their counts, as the
        // semblance does not depend on one factor common to every trace.
        const bool by_amplitude = !seis::common_factor(headers);
        std::vector<seis::scan::SpectrumTrace> gather;
        for (size_t j = 0; j < traces.size(); ++j)
            gather.push_back({traces[j], word(headers[j], seis::kOffset),
                              word(headers[j], seis::kHorizontalMultiplier),
                              seis::kept_factor(headers[j])});
        // Every velocity on its own, shared out among the threads.
        const std::vector<Semblance> s =
            seis::scan::velocity_spectrum(gather, by_amplitude, dt, velocities,
                                          static_cast<int>(nsamp), p.factor, half, p.threads);
        if (spec) {
            // A group without live traces still gets its full panel, built on the file's first
            // header, so the output holds the same number of traces for every group.
            Header h = headers.empty() ? d.first : headers.front();
            word(h, seis::kRecordIndexCode) = seis::kVelocityScanData;
            word(h, seis::kRecordKeyWord) = seis::kCdp;
            word(h, seis::kTraceKeyWord) = seis::kTraceNumber;
            // The panel carries the group's first CDP, whereas the card further down is written
            // for the middle one.
            word(h, seis::kCdp) = static_cast<int16_t>(first);
            word(h, seis::kTraceId) = seis::kLiveTrace;
            word(h, seis::kOffset) = 0;
            seis::reset_kept_factor(h);  // semblance, no amplitude
            // The header word has 16 bits, so a larger trace count is held at 32767.
            word(h, seis::kFold) = static_cast<int16_t>(std::min<size_t>(traces.size(), 32767));
            word(h, seis::kSampleCount) = static_cast<int16_t>(p.nsamp);
            if (p.delay) word(h, seis::kDelay) = 0;
            word(h, seis::kHistoryLength) = 0;
            for (size_t v = 0; v < velocities.size(); ++v) {
                // Trace numbers run from 1 in the order of velocities, and only the last
                // velocity's trace is marked as the end of the record.
                word(h, seis::kTraceNumber) = static_cast<int16_t>(v + 1);
                word(h, seis::kSpectrumVelocity) = static_cast<int16_t>(velocities[v]);
                word(h, seis::kEndOfRecord) = v + 1 == velocities.size() ? 1 : 0;
                for (size_t i = 0; i < nsamp; ++i)
                    out[i] = seis::clamp16(seis::round32(s[v].s[i] * kSemblanceScale));
                if (!seis::write_trace(spec->stream(), h, out)) return cannot_write(o.spectrum);
            }
        }
        std::vector<Pick> picks =
            pick_spectrum(s, velocities, dt_ms, window, o.min_semblance, o.max_decrease);
        // A card line holds at most kMaxPicks pairs: the strongest are kept.
        if (picks.size() > kMaxPicks) {
            // The sort works on a copy and serves only to find the semblance of the pick in place
            // kMaxPicks. The picks are then taken from the original list, so the card keeps the
            // order pick_spectrum gave.
            std::vector<Pick> by_strength = picks;
            std::stable_sort(
                by_strength.begin(), by_strength.end(),
                [](const Pick& a, const Pick& b) { return a.semblance > b.semblance; });
            const double floor = by_strength[kMaxPicks - 1].semblance;
            std::vector<Pick> strongest;
            for (const Pick& k : picks)
                if (k.semblance >= floor && strongest.size() < kMaxPicks) strongest.push_back(k);
            picks = strongest;
        }
        // Integer division takes the lower middle of an even group: from CDP 100, a size of 5
        // gives 102 and a size of 4 gives 101.
        const int middle = first + (p.group_size - 1) / 2;
        std::fprintf(progress, "\n%7d:", middle);
        for (const Pick& k : picks) std::fprintf(progress, " %d:%d", k.time_ms, k.velocity);
        if (cards) {
            if (picks.empty()) {
                std::fprintf(progress, " none: no VELF card for this group");
            } else {
                const std::string card = velf_card(middle, picks);
                if (std::fputs(card.c_str(), cards->stream()) < 0) return cannot_write(o.picks);
            }
        }
    }
    std::fprintf(progress, "\n");
    if (results) {
        // Synced here, so a full disk is told as this file's fault.
        if (spec && !spec->sync(why)) return cannot_write(o.spectrum);
        if (cards && !cards->sync(why)) return cannot_write(o.picks);
        // Reached only when both syncs have succeeded, so on any error results is left as the
        // caller passed it. The files move out in a fixed order, spectrum first, and one that was
        // not asked for takes no place.
        for (auto* file : {&spec, &cards})
            if (*file) results->push_back(std::move(*file));
        return {};
    }
    if (!seis::commit_together({spec.get(), cards.get()}, why))
        return "\nERROR: Cannot write the spectrum results! (" + why + ")";
    return {};
}

}  // namespace kelda
