// seisconv info: what a file is and the ranges of its key headers, for
// SEG-Y, SU and SEG-2 files and for trace files of ours.
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "common/foreign_format.h"
#include "common/trace_format.h"
#include "seisconv/commands.h"
#include "seisconv/scaling.h"
#include "seisconv/traces.h"

namespace seisconv {

namespace {

// Starts with lo above hi, which marks a range without values; the first add sets both ends. A NaN
// fails both comparisons and changes nothing.
struct Range {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    void add(double v) {
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
    std::string text() const {
        if (lo > hi) return "-";
        char b[80];
        if (lo == hi)
            std::snprintf(b, sizeof b, "%g", lo);
        else
            std::snprintf(b, sizeof b, "%g to %g", lo, hi);
        return b;
    }
};

void line(const char* what, const std::string& value) {
    std::printf("  %-20s %s\n", what, value.c_str());
}

// Reads the whole file before printing, so one that fails part way gives a report and no summary.
int info_ours(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        report(path + ": cannot open: " + std::strerror(errno));
        return 1;
    }
    std::vector<int16_t> data(32767);
    seis::Header h{}, first{};
    int64_t traces = 0, dead = 0, factors = 0;
    Range record, channel, cdp, offset, ssn, delay;
    int samples = 0;
    seis::TraceRead r;
    bool bad = false;
    while ((r = seis::read_trace(f, h, data)) == seis::TraceRead::kOk) {
        if (traces == 0) {
            first = h;
            samples = seis::word(h, seis::kSampleCount);
            // Checked on the first trace because record_words is dereferenced below for every
            // trace, with these same two words taken from first.
            if (!seis::record_words(seis::word(h, seis::kRecordIndexCode),
                                    seis::word(h, seis::kRecordKeyWord))) {
                // Leaving by break keeps r at kOk, so this flag carries the failure past the loop.
                bad = true;
                break;
            }
        } else if (seis::word(h, seis::kSampleCount) != samples) {
            bad = true;
            break;
        }
        ++traces;
        auto w = *seis::record_words(seis::word(first, seis::kRecordIndexCode),
                                     seis::word(first, seis::kRecordKeyWord));
        record.add(h[static_cast<size_t>(w.record_index)]);
        channel.add(seis::word(h, seis::kChannel));
        cdp.add(seis::word(h, seis::kCdp));
        ssn.add(seis::word(h, seis::kSourceSequence));
        delay.add(seis::word(h, seis::kDelay));
        int mult = seis::word(h, seis::kHorizontalMultiplier);
        // A positive multiplier divides the stored offset, so 1255 with 10 counts as 125.5; zero
        // or a negative one leaves it as stored.
        offset.add(mult > 0 ? seis::word(h, seis::kOffset) / static_cast<double>(mult)
                            : seis::word(h, seis::kOffset));
        if (seis::word(h, seis::kTraceId) == seis::kDeadTrace) ++dead;
        if (kept_factor(h) != 1.0f) ++factors;
    }
    std::fclose(f);
    // A file that ends before its first trace sets neither bad nor a read error of these two
    // kinds, hence the test of traces.
    if (bad || r == seis::TraceRead::kShort || r == seis::TraceRead::kTooLong || traces == 0) {
        report(path + ": not a whole trace file of ours, nor a SEG-Y, SU or SEG-2 file");
        return 1;
    }
    int code = seis::word(first, seis::kRecordIndexCode);
    std::printf("%s\n", path.c_str());
    line("format", "trace file (16-bit samples, 120 header words)");
    line("data type", seis::data_type_name(code, seis::word(first, seis::kRecordKeyWord)) +
                          " (word# 1 = " + std::to_string(code) + ")");
    line("traces", std::to_string(traces) + " (" + std::to_string(dead) + " dead)");
    line("samples", std::to_string(samples));
    // The cast takes the word as unsigned: a stored -25536 prints as 40000.
    line("interval",
         std::to_string(static_cast<uint16_t>(seis::word(first, seis::kSampleInterval))) + " us");
    line("delay", delay.text() + " ms");
    line("channels/record", std::to_string(seis::word(first, seis::kChannels)));
    line("records", record.text());
    line("SSN", ssn.text());
    line("channel", channel.text());
    line("CDP", cdp.text());
    line("offset", offset.text());
    line("kept factors", factors ? std::to_string(factors) + " traces" : std::string("none"));
    return 0;
}

// Takes the reader's summary, then reads trace by trace up to the first failure. A failed open
// prints no summary; a later failure still does, and returns 1.
int info_foreign(const std::string& path) {
    std::string err;
    auto r = open_reader(path, 0, err);
    if (!r) {
        report(path + ": " + err);
        return 1;
    }
    const FormatSummary& s = r->summary();
    Range record, channel, sx, gx, cdp, offset, delay;
    int64_t dead = 0, read = 0;
    int interval = s.interval_us;
    InputTrace t;
    // A problem already in the summary keeps the loop from running; read then stays 0 and the
    // ranges are left out below.
    std::string problem = s.problem;
    // The break skips ++read, so only traces that came through are counted: a failure at index 4
    // of 10 prints "4 (0 dead) read of 10".
    for (int64_t i = 0; i < s.traces && problem.empty(); ++i, ++read) {
        if (!r->read(i, t, false, err)) {
            problem = err;
            break;
        }
        // The last trace read decides the printed interval; the summary's value stands only when
        // none was read.
        interval = t.interval_us;
        record.add(t.record);
        channel.add(t.channel);
        sx.add(t.source_x);
        gx.add(t.receiver_x);
        cdp.add(t.cdp);
        offset.add(t.offset);
        delay.add(t.delay_ms);
        if (t.trace_id == 2) ++dead;
    }
    // Everything that could be read, then what could not.
    std::printf("%s\n", path.c_str());
    line("format", s.format);
    std::string traces = std::to_string(read) + " (" + std::to_string(dead) + " dead)";
    if (read != s.traces) traces += " read of " + std::to_string(s.traces);
    line("traces", traces);
    line("samples", std::to_string(s.samples));
    line("interval", std::to_string(interval) + " us");
    if (read > 0) {
        line("delay", delay.text() + " ms");
        line("field record", record.text());
        line("channel", channel.text());
        line("source x", sx.text());
        line("receiver x", gx.text());
        line("CDP", cdp.text());
        line("offset", offset.text());
    }
    // Empties the stdout buffer first, so the summary comes out ahead of the reports even if those
    // go to another stream.
    std::fflush(stdout);
    // Warnings leave the return value alone; a problem makes it 1.
    for (const std::string& w : s.warnings) report(path + ": warning: " + w);
    if (!problem.empty()) {
        report(path + ": " + problem);
        return 1;
    }
    return 0;
}

}  // namespace

// Returns 2 when no file is named, 1 when at least one file failed and 0 otherwise. A failure does
// not stop the files after it.
int run_info(const std::vector<std::string>& args) {
    if (args.empty()) {
        report("info needs at least one file (seisconv --help shows the usage)");
        return 2;
    }
    int status = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) std::printf("\n");
        const seis::ForeignFormat f = seis::detect_foreign_format(args[i]);
        // Starts as a failure, so the two branches that only report need not set it.
        int s = 1;
        if (!f.read_error.empty())  // the file cannot be looked at: say why
            report(args[i] + ": " + f.read_error);
        else if (const std::string none =
                     f.kind == seis::ForeignKind::kNone ? no_traces(args[i]) : std::string();
                 !none.empty())
            report(args[i] + ": " + none);
        else
            s = f.kind == seis::ForeignKind::kNone ? info_ours(args[i]) : info_foreign(args[i]);
        // Only failures are stored, so a good file after a bad one cannot clear the status.
        if (s != 0) status = s;
    }
    return status;
}

}  // namespace seisconv
