// seisconv import: SEG-Y, SU and SEG-2 files into one trace file of ours.
//
// Header words written (all others 0):
//   raw field data (default): word# 1 = 0, 2 channels per record (the most
//   traces of one field record in the import), 6 and 92 field record, 8
//   channel, 15 trace identification (2 dead, else 1), 55 recording delay
//   (ms, rounded, may be negative), 58 samples, 59 interval (microseconds),
//   118 and 119 the kept amplitude factor (common/amplitude.h);
//   --gathers: word# 1 = 1 and also 12 CDP, 14 trace within the CDP gather,
//   19 offset times word# 35, 35 horizontal multiplier, 88 end of gather.
// Two passes over the inputs: the first reads the headers (and, for the
// survey-wide scale, the samples) and makes every check, so a refusal comes
// before the output is created; the second converts and writes.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "common/convert.h"
#include "common/parallel.h"
#include "common/safe_output.h"
#include "common/same_file.h"
#include "common/trace_format.h"
#include "seisconv/batch_io.h"
#include "seisconv/cards.h"
#include "seisconv/commands.h"
#include "seisconv/progress.h"
#include "seisconv/scaling.h"
#include "seisconv/selection.h"
#include "seisconv/traces.h"

namespace seisconv {

namespace {

// Where the factor for a trace's samples comes from: kTrace takes the trace's own peak in the
// second pass, kSurvey one peak found over all selected traces in the first pass, kFixed the
// number given on the command line.
enum class ScaleMode { kTrace, kSurvey, kFixed };

// Filled by parse and then only read. An empty cards or se_cards name means that file was not
// asked for, and an empty optional means the option was not given, which keeps a given 0 (feet,
// station 0) apart from no answer.
struct ImportOptions {
    std::vector<std::string> inputs;
    std::string out;
    ScaleMode mode = ScaleMode::kTrace;
    double fixed = 1;
    bool gathers = false;
    bool renumber = false;
    NumberSet records, channels, reverse;
    std::string cards, se_cards;
    std::optional<double> station_spacing;
    bool replace_protected = false;
    std::optional<int> coordinate_scalar;  // replaces the files' own
    bool channels_from_order = false;
    bool keep_auxiliary = false;
    std::optional<int> unit;  // 0 feet, 1 meters, where the files state none
    std::optional<long> first_station;
};

// One trace chosen for the output.
struct Entry {
    // Position in ImportOptions::inputs and in the list of readers, which run_import fills in the
    // same order.
    uint32_t file;
    // Counted from 0 within its file; the messages print it plus 1.
    int64_t index;
    int32_t record;
    // The file's own channel number, or the trace's place in its run of equal records when the
    // file gives 0 or --channels-from-order is set.
    int32_t channel;
    int32_t cdp;
    int32_t cdp_trace;
    double offset;
    int16_t delay;  // word# 55
    bool dead;
    int32_t gather_position = 0;  // --gathers: place in its CDP gather, from 1
    bool gather_last = false;     // --gathers: the gather's last trace
};

// What every output trace's header shares.
struct OutputWords {
    bool gathers = false;
    int channels = 0, samples = 0, interval = 0, multiplier = 1;
};

// Exit status 2 is for a wrong command line; run_import returns 1 when the inputs or outputs
// themselves are the trouble.
int usage(const std::string& what) {
    report(what + " (seisconv --help shows the usage)");
    return 2;
}

// Reads the options in one pass, then checks how they combine. The result is whether err is still
// empty, so the caller must hand in an empty err.
bool parse(const std::vector<std::string>& args, ImportOptions& o, std::string& err) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like and moves i past it, so negative numbers
        // work as values and the loop does not meet the value again as an input name.
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) {
                err = a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "-o" || a == "--output") {
            if (!value(o.out)) return false;
        } else if (a == "--scale") {
            if (!value(v)) return false;
            if (v == "trace")
                o.mode = ScaleMode::kTrace;
            else if (v == "survey")
                o.mode = ScaleMode::kSurvey;
            else {
                char* end = nullptr;
                o.fixed = std::strtod(v.c_str(), &end);
                // The end pointer refuses an empty text and trailing characters such as "2x".
                // Writing !(fixed > 0) rather than fixed <= 0 also refuses NaN, which strtod
                // accepts as a word, and isfinite refuses infinity.
                if (end == v.c_str() || *end != '\0' || !(o.fixed > 0) || !std::isfinite(o.fixed)) {
                    err = "--scale takes trace, survey or a positive factor, not \"" + v + "\"";
                    return false;
                }
                o.mode = ScaleMode::kFixed;
            }
        } else if (a == "--gathers") {
            o.gathers = true;
        } else if (a == seis::kReplaceProtectedOption) {
            o.replace_protected = true;
        } else if (a == "--renumber") {
            o.renumber = true;
        } else if (a == "--records") {
            if (!value(v) || !o.records.parse(v, false, err)) return false;
        } else if (a == "--channels") {
            if (!value(v) || !o.channels.parse(v, false, err)) return false;
        } else if (a == "--reverse") {
            if (!value(v) || !o.reverse.parse(v, true, err)) return false;
        } else if (a == "--cards") {
            if (!value(o.cards)) return false;
        } else if (a == "--first-station") {
            if (!value(v)) return false;
            char* end = nullptr;
            long x = std::strtol(v.c_str(), &end, 10);
            // A number too large for long comes back from strtol as the largest or smallest long,
            // so the range test refuses it too.
            if (end == v.c_str() || *end != '\0' || x < -32767 || x > 32767) {
                err = "--first-station takes a station number, not \"" + v + "\"";
                return false;
            }
            o.first_station = x;
        } else if (a == "--se-cards") {
            if (!value(o.se_cards)) return false;
        } else if (a == "--station-spacing") {
            if (!value(v)) return false;
            char* end = nullptr;
            double x = std::strtod(v.c_str(), &end);
            if (end == v.c_str() || *end != '\0' || !(x > 0)) {
                err = "--station-spacing takes a positive length, not \"" + v + "\"";
                return false;
            }
            o.station_spacing = x;
        } else if (a == "--coordinate-scalar") {
            if (!value(v)) return false;
            char* end = nullptr;
            long x = std::strtol(v.c_str(), &end, 10);
            if (end == v.c_str() || *end != '\0' || x < -32768 || x > 32767) {
                err =
                    "--coordinate-scalar takes a SEG-Y scalar (-10000 to 10000; negative "
                    "divides), not \"" +
                    v + "\"";
                return false;
            }
            o.coordinate_scalar = static_cast<int>(x);
        } else if (a == "--keep-auxiliary") {
            o.keep_auxiliary = true;
        } else if (a == "--channels-from-order") {
            o.channels_from_order = true;
        } else if (a == "--unit") {
            if (!value(v)) return false;
            if (v == "feet")
                o.unit = 0;
            else if (v == "meters")
                o.unit = 1;
            else {
                err = "--unit takes feet or meters, not \"" + v + "\"";
                return false;
            }
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            err = "unknown option " + a;
            return false;
        } else {
            // A lone "-" and an empty argument also land here and count as input names.
            o.inputs.push_back(a);
        }
    }
    // Checked only after the whole command line is read, so the order of the options does not
    // matter. Only the first combination that applies is reported.
    if (!o.se_cards.empty() && o.cards.empty())
        err = "--se-cards goes with --cards (the SE cards are worked out with the geometry)";
    else if (o.renumber && o.gathers)
        // CDP gathers hold each field record's traces apart: numbering the
        // records by their order would split a shot met in two files.
        err =
            "--renumber numbers field records and goes without --gathers (CDP gathers come "
            "out in CDP order and keep the records' own numbers)";
    else if (o.inputs.empty())
        err = "no input file";
    else if (o.out.empty())
        err = "no output file (-o OUT.dat)";
    return err.empty();
}

// The horizontal multiplier for the offsets: the smallest of 1, 10, 100 and
// 1000 that makes every offset a whole number within 16 bits, else the
// largest that keeps them within 16 bits (offsets then rounded).  0 when
// even 1 does not.
int choose_multiplier(const std::vector<Entry>& entries) {
    double peak = 0;
    for (const Entry& e : entries) peak = std::max(peak, std::fabs(e.offset));
    int best = 0;
    // Offsets 12.5 and 100 fail at 1 because 12.5 is not whole, and at 10 become 125 and 1000, so
    // 10 is returned. With a peak of 4000 and another offset of 0.25, 1 fits but is not whole, 10
    // would give 40000, and the loop stops with 1.
    for (int m : {1, 10, 100, 1000}) {
        // A larger multiplier can only make the peak larger, so no later one can fit. Stopping at
        // the first leaves best at 0, which run_import refuses.
        if (std::round(peak * m) > 32767) break;
        best = m;
        bool whole = true;
        for (const Entry& e : entries) {
            double v = e.offset * m;
            // The tolerance grows with the value, so that rounding errors in the product do not
            // count as a fraction: 1e-6 for products up to 1, 0.02 at 20000.
            if (std::fabs(v - std::round(v)) > 1e-6 * std::max(1.0, std::fabs(v))) {
                whole = false;
                break;
            }
        }
        if (whole) return m;
    }
    return best;
}

// Puts the chosen traces into increasing field-record order (CDP order for
// --gathers), keeping the order of the traces within a record; or, with
// renumber, numbers the records 1, 2, ... in the order the inputs give them.
// A record met in two files is refused (unless renumbered), naming both.
// `moved` says whether the order changed.  geometry, when not empty, is kept
// beside the entries.
bool order_records(std::vector<Entry>& entries, std::vector<TraceGeometry>& geometry,
                   const ImportOptions& o, bool& moved, std::string& err) {
    moved = false;
    if (o.renumber) {
        // Keyed by file and record together, so the same record number in two files gets two
        // numbers. File 0 with records 7, 7, 9 and file 1 with record 7 come out as 1, 1, 2 and 3.
        std::map<std::pair<uint32_t, int32_t>, int32_t> number;
        for (size_t i = 0; i < entries.size(); ++i) {
            Entry& e = entries[i];
            auto [it, fresh] = number.try_emplace({e.file, e.record}, 0);
            // The new key is already in the map here, so its size is the next free number,
            // starting at 1. A pair met again later keeps its first number.
            if (fresh) it->second = static_cast<int32_t>(number.size());
            if (it->second > 32767) {
                err = "more than 32767 records: --renumber cannot number them";
                return false;
            }
            e.record = it->second;
            // The cards are worked out from geometry, so it must carry the same record numbers as
            // the trace headers.
            if (!geometry.empty()) geometry[i].record = it->second;
        }
        // Numbering leaves the traces where they are: this branch does no sorting, and moved stays
        // false.
        return true;
    }
    if (!o.gathers) {
        // The first file each record was met in. CDP gathers skip this check, since there the
        // traces are sorted by CDP and one record may come from several files.
        std::map<int32_t, uint32_t> file_of;
        for (const Entry& e : entries) {
            auto [it, fresh] = file_of.try_emplace(e.record, e.file);
            if (!fresh && it->second != e.file) {
                err = "record " + std::to_string(e.record) + " is in " + o.inputs[it->second] +
                      " and in " + o.inputs[e.file] +
                      " (--renumber numbers the records 1, 2, ... in the order given)";
                return false;
            }
        }
    }
    auto key = [&](const Entry& e) { return o.gathers ? e.cdp : e.record; };
    // order[j] is the present index of the entry that belongs at place j. Indexes are sorted
    // instead of entries so that geometry can follow the same permutation.
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The sort must be stable: it is what keeps the traces of one record or gather in input order.
    // Records 3, 3, 1 give the order 2, 0, 1.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return key(entries[a]) < key(entries[b]); });
    for (size_t i = 0; i < order.size() && !moved; ++i) moved = order[i] != i;
    if (!moved) return true;
    // In place, cycle by cycle (no second copy of the per-trace index):
    // place j takes the entry order[j] held.
    for (size_t i = 0; i < order.size(); ++i) {
        // Either the entry was in its place from the start or an earlier cycle has put it there
        // and marked it.
        if (order[i] == i) continue;
        // The first place of a cycle is overwritten at once, so its entry is kept aside until the
        // cycle closes. With the order 2, 0, 1: place 0 takes entry 2, place 2 takes entry 1, and
        // place 1 gets the saved entry 0.
        const Entry e = entries[i];
        std::optional<TraceGeometry> g;
        if (!geometry.empty()) g = geometry[i];
        size_t j = i;
        while (order[j] != i) {
            const size_t k = order[j];
            entries[j] = entries[k];
            if (g) geometry[j] = geometry[k];
            // Marks place j as done, so that the outer loop does not walk this cycle again and
            // undo it.
            order[j] = j;
            j = k;
        }
        // order[j] pointed back to i, whose old entry now exists only in the saved copy.
        entries[j] = e;
        if (g) geometry[j] = *g;
        order[j] = j;
    }
    return true;
}

// SEG-Y trace identification: seismic data (1, and 11 to 17, seismic
// sensors by component), dead (2) or unknown (0); anything else is an
// auxiliary trace (time break, uphole, sweep, ...).
bool auxiliary(int32_t trace_id) {
    return !(trace_id == 0 || trace_id == 1 || trace_id == 2 || (trace_id >= 11 && trace_id <= 17));
}

// For values that may still need rounding or limiting, such as delays and scaled offsets. Record,
// channel and CDP numbers use plain casts in output_header because they were checked against 16
// bits earlier.
int16_t word_of(double v) {
    return seis::clamp16(seis::round32(v));
}

// The header of one output trace, its samples scaled by scale.
seis::Header output_header(const Entry& e, const OutputWords& w, double scale) {
    // The empty braces set every word to 0, so a word not assigned below is written as 0.
    seis::Header h{};
    using seis::word;
    word(h, seis::kRecordIndexCode) =
        static_cast<int16_t>(w.gathers ? seis::kCdpGatherData : seis::kRawFieldData);
    word(h, seis::kChannels) = static_cast<int16_t>(w.channels);
    word(h, seis::kFieldFile) = static_cast<int16_t>(e.record);
    word(h, seis::kSourceSequence) = static_cast<int16_t>(e.record);
    word(h, seis::kChannel) = static_cast<int16_t>(e.channel);
    word(h, seis::kTraceId) = static_cast<int16_t>(e.dead ? seis::kDeadTrace : seis::kLiveTrace);
    word(h, seis::kDelay) = e.delay;
    word(h, seis::kSampleCount) = static_cast<int16_t>(w.samples);
    word(h, seis::kSampleInterval) = static_cast<int16_t>(w.interval);
    if (w.gathers) {
        word(h, seis::kCdp) = static_cast<int16_t>(e.cdp);
        // A trace number of 0 in the input counts as not given; the place counted in run_import
        // then stands in for it.
        word(h, seis::kTraceNumber) = word_of(e.cdp_trace != 0 ? e.cdp_trace : e.gather_position);
        // The multiplier comes from choose_multiplier, which saw every offset, so the product
        // stays within 16 bits: 12.5 with a multiplier of 10 is stored as 125.
        word(h, seis::kOffset) = word_of(e.offset * w.multiplier);
        word(h, seis::kHorizontalMultiplier) = static_cast<int16_t>(w.multiplier);
        word(h, seis::kEndOfRecord) = static_cast<int16_t>(e.gather_last ? 1 : 0);
    }
    // The header keeps the inverse of what the samples were multiplied by: samples scaled by 4
    // carry 0.25, and multiplying by it leads back to the input amplitudes, apart from rounding
    // and clipping.
    set_kept_factor(h, static_cast<float>(1.0 / scale));
    return h;
}

}  // namespace

// Returns 0 when done, 1 when an input, an output or the geometry is refused or fails, and 2 for a
// wrong command line. The results are put in place by the single commit_together call near the
// end, so every return before it comes without that step.
int run_import(const std::vector<std::string>& args) {
    ImportOptions o;
    std::string err;
    if (!parse(args, o, err)) return usage(err);
    // Refused before anything is touched: an output that is an input or the
    // other output (under any spelling), a name no result may replace, and
    // a file its owner protected.
    seis::RunFileSet files;
    for (const std::string& in : o.inputs) files.input("the input", in);
    files.output("the output", o.out);
    if (!o.cards.empty()) files.output("the cards", o.cards);
    if (!o.se_cards.empty()) files.output("the SE cards", o.se_cards);
    if (const std::string clash = files.clash(); !clash.empty()) {
        report(clash);
        return 1;
    }
    // Empty names are outputs that were not asked for.
    for (const std::string* name : {&o.out, &o.cards, &o.se_cards}) {
        if (name->empty()) continue;
        if (!seis::check_output_name(*name, err)) {
            report(err);
            return 1;
        }
        if (const std::string why = seis::protected_output(*name, o.replace_protected);
            !why.empty()) {
            report(why + " (" + seis::kReplaceProtectedOption + " replaces it)");
            return 1;
        }
    }

    // Open and check every input before anything is written.
    std::vector<std::unique_ptr<TraceReader>> readers;
    for (size_t k = 0; k < o.inputs.size(); ++k) {
        auto r = open_reader(o.inputs[k], static_cast<int>(k + 1), err);
        if (!r) {
            report(o.inputs[k] + ": " + err);
            return 1;
        }
        const FormatSummary& s = r->summary();
        // A problem ends the run, while warnings are only reported and the file is still used.
        if (!s.problem.empty()) {
            report(o.inputs[k] + ": " + s.problem);
            return 1;
        }
        for (const std::string& w : s.warnings) report(o.inputs[k] + ": warning: " + w);
        // The second pass uses one output trace size to place every trace in the file, so a file
        // with another length could not be mixed in.
        if (k > 0 && s.samples != readers[0]->summary().samples) {
            report(o.inputs[k] + ": " + std::to_string(s.samples) + " samples per trace, " +
                   o.inputs[0] + " has " + std::to_string(readers[0]->summary().samples) +
                   " (a trace file needs one length)");
            return 1;
        }
        readers.push_back(std::move(r));
    }
    // parse refuses an empty input list, so there is a first reader.
    const int samples = readers[0]->summary().samples;

    // First pass: choose the traces, check their header values, find the
    // survey's peak.
    std::vector<Entry> entries;
    std::vector<TraceGeometry> geometry;  // for --cards
    InputTrace t;
    int interval = 0;
    double survey_peak = 0;
    int64_t total = 0;
    for (auto& r : readers) total += r->summary().traces;
    // The per-trace index in one piece, never grown by copying (only the
    // pages of the traces chosen are ever touched).
    entries.reserve(static_cast<size_t>(total));
    if (!o.cards.empty()) geometry.reserve(static_cast<size_t>(total));
    // The coordinate scalar first met in each record of each file, and the
    // records whose traces carry more than one.
    std::map<std::pair<uint32_t, int32_t>, std::pair<int, int64_t>> scalar_of;
    std::map<int32_t, std::string> mixed;
    int64_t auxiliary_left = 0;
    Progress scan("scanning", total);
    int64_t seen = 0;
    for (uint32_t k = 0; k < readers.size(); ++k) {
        TraceReader& r = *readers[k];
        const std::string& name = o.inputs[k];
        // Started afresh for each file, so a record number that ends one file and begins the next
        // does not continue its count. The position is already 0, so the first trace counts as 1
        // in any case.
        int32_t run_record = INT32_MIN, run_position = 0;
        for (int64_t i = 0; i < r.summary().traces; ++i, ++seen) {
            scan.update(seen);
            bool need_samples = o.mode == ScaleMode::kSurvey;
            // Headers only; the samples are read further down, and just for the traces that are
            // kept when the survey-wide scale needs them.
            if (!r.read(i, t, false, err)) {
                report(name + ": " + err);
                return 1;
            }
            // The position counts every trace of the run, before any selection, so leaving traces
            // out does not renumber the rest. Records 5, 5, 5, 6 give 1, 2, 3, 1; a record that
            // comes back after another starts again at 1.
            if (t.record != run_record) {
                run_record = t.record;
                run_position = 0;
            }
            ++run_position;
            int32_t channel = t.channel != 0 && !o.channels_from_order ? t.channel : run_position;
            if (o.coordinate_scalar) {
                if (!t.has_scalar) {
                    report(name + ": --coordinate-scalar: the file's positions carry no scalar");
                    return 1;
                }
                apply_coordinate_scalar(t, *o.coordinate_scalar);
            }
            // The selection goes by the record numbers in the file, since --renumber takes effect
            // only after this pass.
            if (!o.records.contains(t.record) || !o.channels.contains(channel)) continue;
            if (!o.keep_auxiliary && auxiliary(t.trace_id)) {
                // Counts only traces that --records and --channels would have kept, so the closing
                // message does not include traces the user had already excluded.
                ++auxiliary_left;
                continue;
            }
            std::string which = name + ": trace " + std::to_string(i + 1);
            if (t.has_scalar) {
                // The first trace of the record in this file stays in the map as the reference,
                // with its index for the message. Only the first difference for a record number is
                // described in mixed.
                auto [it, fresh] = scalar_of.try_emplace({k, t.record}, t.coordinate_scalar, i);
                if (!fresh && it->second.first != t.coordinate_scalar && !mixed.count(t.record))
                    mixed[t.record] =
                        "the coordinate scalar of record " + std::to_string(t.record) + " is " +
                        std::to_string(it->second.first) + " on trace " +
                        std::to_string(it->second.second + 1) + " of " + name + " and " +
                        std::to_string(t.coordinate_scalar) + " on trace " + std::to_string(i + 1);
            }
            // The first kept trace sets the interval for the whole output; traces left out above
            // have no say in it.
            if (interval == 0) interval = t.interval_us;
            if (t.interval_us != interval) {
                report(which + " has a sample interval of " + std::to_string(t.interval_us) +
                       " microseconds, the first trace " + std::to_string(interval));
                return 1;
            }
            if (interval > 32767) {
                report(which + ": a sample interval of " + std::to_string(interval) +
                       " microseconds does not fit word# 59");
                return 1;
            }
            // Checked before any renumbering, so --renumber does not bring in records whose own
            // numbers lie outside this range.
            if (t.record < 0 || t.record > 32767 || channel < 0 || channel > 32767) {
                report(which + ": field record " + std::to_string(t.record) + ", channel " +
                       std::to_string(channel) + " do not fit 16-bit words (0 to 32767)");
                return 1;
            }
            // The CDP word is written only for gathers, so other imports accept any CDP number.
            if (o.gathers && (t.cdp < -32768 || t.cdp > 32767)) {
                report(which + ": CDP " + std::to_string(t.cdp) + " does not fit word# 12");
                return 1;
            }
            if (need_samples) {
                if (!r.read(i, t, true, err)) {
                    report(name + ": " + err);
                    return 1;
                }
                // Only kept traces reach this line, so a loud trace that was left out does not
                // lower the scale of the others.
                survey_peak = std::max(survey_peak, peak_of(t.samples));
            }
            // The last two values are placeholders: place in the gather and end of gather depend
            // on the final order and are filled in after the sort.
            entries.push_back(Entry{k, i, t.record, channel, t.cdp, t.cdp_trace, t.offset,
                                    word_of(t.delay_ms), t.trace_id == 2, 0, false});
            // Pushed together with the entry, so geometry[i] describes entries[i]. order_records
            // relies on this and moves both lists alike.
            if (!o.cards.empty())
                geometry.push_back(TraceGeometry{t.record, channel, t.source_x, t.receiver_x,
                                                 t.source_elevation, t.receiver_elevation,
                                                 t.source_depth, t.cdp, t.source_y, t.receiver_y});
        }
    }
    scan.finish();
    if (!mixed.empty())
        report("warning: " + mixed.begin()->second +
               (mixed.size() > 1 ? " (and " + std::to_string(mixed.size() - 1) +
                                       " more records of mixed scalars)"
                                 : std::string()) +
               "; --coordinate-scalar N sets one scalar for the files");
    if (entries.empty()) {
        report("no trace is selected: nothing to write");
        return 1;
    }

    bool reordered = false;
    // Must come before the gather places are counted and the cards worked out, since both use the
    // final order and numbers.
    if (!order_records(entries, geometry, o, reordered, err)) {
        report(err);
        return 1;
    }

    // Channels per record: the most traces of one field record, wherever
    // they lie (CDP gathers hold each record's traces apart).
    int channels = 0;
    {
        std::map<int32_t, int> per_record;
        // A running count per record whose highest value is kept. With --gathers the traces of one
        // record number add up even when they come from several files.
        for (const Entry& e : entries) channels = std::max(channels, ++per_record[e.record]);
    }
    int multiplier = 1;
    if (o.gathers) {
        multiplier = choose_multiplier(entries);
        if (multiplier == 0) {
            report("offsets beyond 32767 length units do not fit word# 19");
            return 1;
        }
    }

    // The geometry cards, worked out before anything is written.
    std::string cards, se_cards;
    // Filled by geometry_cards through the pointer in co and printed once the files are in place,
    // so it lives outside the block.
    CardCheck check;
    if (!o.cards.empty()) {
        CardOptions co;
        co.station_spacing = o.station_spacing;
        co.first_station = o.first_station;
        co.check = &check;
        // The unit stated by the inputs; inputs stating different units
        // cannot share a line of stations.
        for (size_t k = 0; k < readers.size(); ++k) {
            // A file that states no unit neither sets nor contradicts the common one.
            std::optional<int> u = readers[k]->summary().length_unit;
            if (!u) continue;
            if (co.length_unit && *co.length_unit != *u) {
                report(o.inputs[k] + ": positions in " + (*u == 1 ? "meters" : "feet") +
                       ", those before in " + (*u == 1 ? "feet" : "meters") +
                       ": no geometry cards for the files together");
                return 1;
            }
            co.length_unit = u;
        }
        // --unit fills in a missing unit or repeats the stated one. A contradiction is refused, as
        // no lengths are converted here.
        if (o.unit) {
            if (co.length_unit && *co.length_unit != *o.unit) {
                report(std::string("--unit ") + (*o.unit == 1 ? "meters" : "feet") +
                       ": the inputs state " + (*co.length_unit == 1 ? "meters" : "feet"));
                return 1;
            }
            co.length_unit = o.unit;
        }
        settle_elevations(geometry);
        if (!geometry_cards(geometry, co, cards, se_cards, err)) {
            // A record of mixed scalars named in the refusal is the likely cause.
            for (const auto& [record, what] : mixed)
                if (err.find("record " + std::to_string(record) + " ") != std::string::npos) {
                    // The text searched for ends with a space, so record 1 is not taken for the
                    // start of "record 12 ".
                    err += " (" + what + "; --coordinate-scalar N sets one scalar for the files)";
                    break;
                }
            report("no geometry cards: " + err);
            return 1;
        }
    }

    seis::SafeOutput out;
    if (!out.open(o.out, err)) {
        report(err);
        return 1;
    }

    // Second pass: convert and write.
    if (o.gathers) {
        int32_t position = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            Entry& e = entries[i];
            // Works by comparing neighbours, which is enough because the sort has put equal CDPs
            // side by side. CDPs 5, 5, 7 get places 1, 2, 1, and the second and third traces are
            // marked as last.
            position = i == 0 || entries[i - 1].cdp != e.cdp ? 1 : position + 1;
            e.gather_position = position;
            e.gather_last = i + 1 == entries.size() || entries[i + 1].cdp != e.cdp;
        }
    }
    OutputWords words;
    words.gathers = o.gathers;
    words.channels = channels;
    words.samples = samples;
    words.interval = interval;
    words.multiplier = multiplier;
    QuantiseCount count;
    // Worked out in every mode but used only with the survey-wide scale; in the other modes no
    // peak was gathered and survey_peak is still 0.
    const double survey_scale = scale_for_peak(survey_peak);
    Progress progress("import", static_cast<int64_t>(entries.size()));
    {
        size_t raw_stride = 0;
        // The largest raw trace of all files, because one batch may mix files and each trace must
        // be found at j times a single stride.
        for (const auto& r : readers) raw_stride = std::max(raw_stride, r->raw_bytes());
        const auto out_bytes = static_cast<size_t>(seis::trace_bytes(samples));
        // As many traces as fit in 4 MiB of output, but at least one however long the traces are.
        // At 4240 bytes per trace that is 989.
        const size_t batch = std::max<size_t>(1, (size_t{4} << 20) / out_bytes);
        const unsigned threads = seis::thread_count();
        // One batch on its way through reading, converting and writing. The stages hand over only
        // the slot's number, and the buffers are used again for later batches.
        struct Slot {
            size_t first = 0, count = 0;
            std::vector<char> raw;
            std::vector<unsigned char> out;
            QuantiseCount quantised;
        };
        Slot slots[3];
        size_t next = 0;
        bool failed = false;  // set by the reading and writing stage only
        Writeback writeback(out.fd(), 0);
        seis::PipelineStages stages;
        stages.read = [&](int k) {
            // False tells the pipeline that there is no further batch, either because all entries
            // were handed out or because something failed.
            if (failed || next >= entries.size()) return false;
            Slot& s = slots[k];
            s.first = next;
            s.count = std::min(batch, entries.size() - next);
            s.raw.resize(s.count * raw_stride);
            // Sized to the batch's real count: the write stage writes the whole buffer, so a short
            // last batch must not keep the length of an earlier one.
            s.out.resize(s.count * out_bytes);
            for (size_t j = 0; j < s.count; ++j) {
                const Entry& e = entries[s.first + j];
                if (!readers[e.file]->read_raw(e.index, s.raw.data() + j * raw_stride, err)) {
                    err = o.inputs[e.file] + ": " + err;
                    failed = true;
                    return false;
                }
            }
            next += s.count;
            return true;
        };
        stages.work = [&](int k) {
            Slot& s = slots[k];
            // Never more pieces than traces, so no piece is empty. Each piece has its own counter,
            // which lets the threads count without locking.
            const size_t pieces = std::min<size_t>(std::max(1u, threads), s.count);
            std::vector<QuantiseCount> counts(pieces);
            seis::parallel_for(
                pieces,
                [&](size_t p0, size_t p1) {
                    // Work buffers for one call, shared by no other thread and overwritten for
                    // each trace.
                    std::vector<double> x(static_cast<size_t>(samples));
                    std::vector<int16_t> c(static_cast<size_t>(samples));
                    for (size_t p = p0; p < p1; ++p) {
                        // The integer bounds cover the batch without gap or overlap: 10 traces in
                        // 4 pieces are cut at 0, 2, 5, 7 and 10.
                        for (size_t j = s.count * p / pieces; j < s.count * (p + 1) / pieces; ++j) {
                            const Entry& e = entries[s.first + j];
                            // Several threads may call this on the same reader at once, so decode
                            // must not change anything the reader shares.
                            readers[e.file]->decode(s.raw.data() + j * raw_stride, x.data());
                            // e.record is the output's record number here, so after --renumber the
                            // set is compared with the new numbers.
                            if (!o.reverse.all() && o.reverse.contains(e.record))
                                for (double& v : x) v = -v;
                            const double scale = o.mode == ScaleMode::kSurvey ? survey_scale
                                                 : o.mode == ScaleMode::kFixed
                                                     ? o.fixed
                                                     : scale_for_peak(peak_of(x));
                            quantise(x, scale, c, counts[p]);
                            seis::Header h = output_header(e, words, scale);
                            // The place depends only on j, so the output has the same order
                            // whatever the number of threads.
                            unsigned char* dst = s.out.data() + j * out_bytes;
                            seis::encode_words(h.data(), dst, h.size());
                            seis::encode_words(c.data(), dst + seis::kHeaderBytes, c.size());
                        }
                    }
                },
                threads);
            // The slot still holds the counts of its previous batch, which would otherwise be
            // added a second time.
            s.quantised = QuantiseCount{};
            for (const QuantiseCount& q : counts) {
                s.quantised.clipped += q.clipped;
                s.quantised.zeroed += q.zeroed;
            }
        };
        stages.write = [&](int k) {
            Slot& s = slots[k];
            // After a failure nothing more is written, and the first error message stays in err.
            if (failed) return;
            // The file is nothing but traces of equal size, so entry n starts at n times
            // out_bytes.
            const auto at = static_cast<int64_t>(s.first * out_bytes);
            if (!write_at(out.fd(), reinterpret_cast<const char*>(s.out.data()), s.out.size(),
                          at)) {
                err = "cannot write " + o.out + ": " + std::strerror(errno);
                failed = true;
                return;
            }
            writeback.written(at + static_cast<int64_t>(s.out.size()));
            count.clipped += s.quantised.clipped;
            count.zeroed += s.quantised.zeroed;
            progress.update(static_cast<int64_t>(s.first + s.count));
        };
        seis::run_pipeline(stages, threads);
        // Looked at only after the pipeline has returned, when no stage can still change failed or
        // err.
        if (failed) {
            report(err);
            return 1;
        }
    }
    progress.finish();
    seis::SafeOutput card_file, se_file;
    for (auto [file, name, text] :
         {std::tuple{&card_file, &o.cards, &cards}, std::tuple{&se_file, &o.se_cards, &se_cards}}) {
        // This output was not asked for, so its file object stays unopened.
        if (name->empty()) continue;
        std::FILE* cf = file->is_open() || file->open(*name, err) ? file->stream() : nullptr;
        // With no SE cards the text is empty: fwrite then returns 0, which equals the size, and an
        // empty file is still made.
        if (!cf || std::fwrite(text->data(), 1, text->size(), cf) != text->size()) {
            report(err.empty() ? "cannot write " + *name : err);
            return 1;
        }
    }
    // The trace file and its cards go in place together, the cards last.
    if (!seis::commit_together({&out, &card_file, &se_file}, err)) {
        report(err);
        return 1;
    }
    if (!o.cards.empty())
        std::printf(
            "seisconv import: geometry cards in %s, checked on %ld traces: largest "
            "offset error %.3f, largest midpoint error %.3f\n",
            o.cards.c_str(), check.traces, check.offset_error, check.midpoint_error);
    if (!o.se_cards.empty())
        std::printf("seisconv import: SE cards in %s%s\n", o.se_cards.c_str(),
                    se_cards.empty() ? " (none: the headers carry no elevations)" : "");
    else if (!se_cards.empty())
        std::printf(
            "seisconv import: the headers carry elevations: --se-cards FILE writes their "
            "SE cards for *SURF\n");
    if (o.renumber) std::printf("seisconv import: records numbered 1, 2, ... in the order given\n");
    if (auxiliary_left > 0)
        std::printf(
            "seisconv import: %lld auxiliary traces left out (--keep-auxiliary keeps them)\n",
            static_cast<long long>(auxiliary_left));
    // Never printed with --renumber, for which order_records leaves the flag false.
    if (reordered)
        std::printf(
            "seisconv import: %s put in increasing order (the inputs gave them in another "
            "order)\n",
            o.gathers ? "CDP gathers" : "field records");
    std::printf(
        "seisconv import: %zu file%s, %zu traces of %d samples into %s; %lld samples clipped, %lld "
        "became 0; %.1f s\n",
        o.inputs.size(), o.inputs.size() == 1 ? "" : "s", entries.size(), samples, o.out.c_str(),
        static_cast<long long>(count.clipped), static_cast<long long>(count.zeroed),
        scan.seconds());
    return 0;
}

}  // namespace seisconv
