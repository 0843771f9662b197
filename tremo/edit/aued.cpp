/*
 * Measures how strongly each live trace stands out from its opening noise window and treats those
 * at or below a threshold as bad. The constructor reads the card, and preproc opens the scratch
 * lists for a pass. For a trace, proc computes the ratio, may kill the trace, and leaves its
 * result in findings at the trace's slot; proc_in_order then takes it from there and alone updates
 * the lists, the record marker and the counts. postproc copies the lists out, closes them and
 * resets the state for another pass.
 */
#include "tremo/edit/aued.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "common/convert.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/control/run_context.h"
#include "tremo/control/tempname.h"
#include "tremo/data/trace.h"

// Squares are summed as floats, since a few full-scale 16-bit samples squared would already
// overflow an int. An empty or all-zero trace gives ratio 0.
SignalNoise signal_noise_ratio(std::span<const int16_t> data, int noise_window) {
    const int S = static_cast<int>(data.size());
    const auto sq = [&data](int i) {
        const float x = static_cast<float>(data[static_cast<size_t>(i)]);
        return x * x;
    };
    int k = std::clamp(noise_window, 0, S);
    float noise = 0.0f;
    for (int i = 0; i < k; ++i) noise += sq(i);
    bool extended = false;
    if (noise == 0.0f) {
        // Leaves k just past the first non-zero sample: for 0, 0, 0, 5 and a window of 2, k ends
        // at 4 and noise at 25. A window of 0 takes this path too.
        extended = true;
        while (noise == 0.0f && k < S) noise += sq(k++);
    }
    // The count divides outside the root, so a window of 3, 4 gives sqrt(25) / 2 = 2.5. The test
    // on k covers a trace without samples.
    noise = k > 0 ? std::sqrt(noise) / static_cast<float>(k) : 0.0f;
    float signal = 0.0f;
    for (int i = k; i < S; ++i) signal += sq(i);
    signal = S > 0 ? std::sqrt(signal) / static_cast<float>(S) : 0.0f;
    float ratio = noise == 0.0f ? 0.0f : signal / noise;
    if (ratio == 1.0f && extended) ratio = 0.0f;
    return {ratio, k};
}

Aued::Aued(RunContext& ctx) : Process(AUED, false) {
    print(DEBUG, "Aued ");
    // The word count includes the card name, so fewer than 2 words means that field 1 is absent.
    // Fields left out further on keep the defaults of the members.
    if (num_cardword() < 2) missing_parameter_err("*AUED", 2);
    if (num_cardword() > 6) exceeding_parameter_err("*AUED", 6);
    noise_window = int_cardword(1);
    if (noise_window > ctx.proc_recordlength)
        fatal(CARD_ERROR, "AUED: Noise window (Field# 1) too big");
    // A negative window has no samples to measure the noise in.
    if (noise_window < 0) invalid_value_err("*AUED", 1);
    if (num_cardword() > 2) {
        sn_ratio = float_cardword(2);
        if (sn_ratio < 0.0f) invalid_value_err("*AUED", 2);
    }
    if (num_cardword() > 3) snlist_flag = boolean_cardword(3);
    if (num_cardword() > 4) badlist_flag = boolean_cardword(4);
    if (num_cardword() > 5) autoedit_flag = boolean_cardword(5);
    aued_info();
    // The window is in milliseconds up to here and in samples afterwards: 100 ms at 0.5 samples
    // per ms becomes 50. The range check and aued_info need milliseconds, so they come first.
    noise_window = seis::trunc16(static_cast<float>(noise_window) * ctx.spms);
    read_next_defcard();
}

Aued::~Aued() {
    print(DEBUG, "~Aued ");
    // After a finished pass both pointers are null and nothing happens; a pass that stopped before
    // postproc has its files closed here.
    close_list(snlist_str);
    close_list(badlist_str);
}

void Aued::aued_info() const {
    const double threshold = static_cast<double>(sn_ratio);
    print(OUTLIST, "  Automatic trace editing based on noise window 0 -> %d ms\n", noise_window);
    print(OUTLIST, "  Signal-to-noise ratio threshold = %5.2lf\n", threshold);
    print(OUTLIST, "  Options: ");
    print(OUTLIST, snlist_flag ? "Listing of signal-to-noise ratio\n"
                               : "Omit listing of signal-to-noise ratio\n");
    if (badlist_flag)
        print(OUTLIST, "           Listing of bad traces (with S/N ratio less than %5.2lf)\n",
              threshold);
    else
        print(OUTLIST, "           Omit listing of bad traces\n");
    print(OUTLIST, autoedit_flag ? "           Omit bad traces on output file\n"
                                 : "           Do not omit bad traces on output file\n");
}

std::FILE* Aued::open_list(const char* stem, const char* heading) {
    const std::string& name = buffer_list().unique_filename(stem);
    std::FILE* f = open_reserved(name, true);
    if (!f) fatal(ERROR, "Cannot open temporary file %s", name.c_str());
    // The heading has no newline at its end because proc_in_order starts each record with one.
    std::fputs(heading, f);
    return f;
}

void Aued::close_list(std::FILE*& f) {
    if (f) std::fclose(f);
    f = nullptr;
}

void Aued::preproc(RunContext&) {
    print(ALL, "\n*Aued ");
    if (snlist_flag) {
        snlist_str = open_list("XXAUED0", "\n\nList of Signal-to-noise ratio:");
        sn_items = 0;
    }
    if (badlist_flag)
        badlist_str = open_list("XXAUED1", "\n\nList of Bad traces from Automated Editing:");
    total_badtraces = 0;
}

void Aued::prepare_workers(size_t, size_t slots) {
    // Grows but never shrinks. Resizing can move the elements, so it must not run while proc or
    // proc_in_order holds a reference into findings.
    if (findings.size() < slots) findings.resize(slots);
}

Next Aued::proc(RunContext& ctx) {
    ProcTrace& tr = *ctx.trace;
    Finding& found = findings[ctx.slot];
    // Slots are reused, so this flag is written for dead traces as well; otherwise proc_in_order
    // would list the slot's previous trace again.
    found.live = tr.word(seis::kTraceId) == seis::kLiveTrace;
    if (!found.live) return Next::kGoOn;
    found.rec = tr.word(ctx.record_index + 1);
    found.trace = tr.word(ctx.trace_index + 1);
    // Keeps first() from being asked for more samples than the trace holds, or for a negative
    // number.
    const int n = std::clamp<int>(ctx.samp, 0, tr.sample_size);
    found.ratio =
        signal_noise_ratio(tr.samples().first(static_cast<size_t>(n)), noise_window).ratio;
    // A ratio equal to the threshold counts as bad, so a silent trace with ratio 0 is bad even at
    // threshold 0.
    if (autoedit_flag && found.ratio <= sn_ratio) tr.word(seis::kTraceId) = seis::kDeadTrace;
    return Next::kGoOn;
}

void Aued::proc_in_order(RunContext& ctx) {
    const Finding& found = findings[ctx.slot];
    // The stored flag is needed because proc may since have marked the trace's header dead, and
    // such a trace must still be listed and counted.
    if (!found.live) return;
    if (found.rec != aued_rec) {
        aued_rec = found.rec;
        // Each record starts a line of its own, and its count of ratios.
        if (snlist_str) std::fprintf(snlist_str, "\n%-3d: ", found.rec);
        if (badlist_str) std::fprintf(badlist_str, "\n%-3d: ", found.rec);
        sn_items = 0;
    }
    list_ratio(found.ratio);
    // Same comparison as in proc, so the traces counted here are those that proc kills when
    // automatic editing is on.
    if (!(found.ratio <= sn_ratio)) return;
    if (badlist_str) std::fprintf(badlist_str, "%2d ", found.trace);
    ++total_badtraces;
}

void Aued::list_ratio(float ratio) {
    if (snlist_str) {
        const double r = static_cast<double>(ratio);
        // Keeps the columns narrow: 1234.5 is written as 1E+03, while 999.99 still fits in six
        // characters.
        if (ratio > 999.99f)
            std::fprintf(snlist_str, " %6.0E", r);
        else
            std::fprintf(snlist_str, " %5.2lf", r);
        // After twelve ratios the line is continued under the first one; the five blanks match the
        // width of the record number and its colon.
        if (++sn_items == 12) {
            std::fputs("\n     ", snlist_str);
            sn_items = 0;
        }
    }
}

void Aued::postproc(RunContext&) {
    print(DEBUG, "\n*Aued ");
    for (std::FILE** f : {&snlist_str, &badlist_str}) {
        if (!*f) continue;
        // A listing cut short by a full disk is an error, not a shorter list.
        if (std::ferror(*f) || std::fflush(*f) != 0)
            fatal(ERROR, "Cannot write temporary file of *AUED's lists: %s", std::strerror(errno));
        std::rewind(*f);
        char line[MAX_STRLEN];
        while (std::fgets(line, sizeof line, *f)) prn(OUTLIST, line);
        // fgets returns null both at the end of the file and on an error, so the two are told
        // apart here.
        if (std::ferror(*f))
            fatal(ERROR, "Cannot read temporary file of *AUED's lists: %s", std::strerror(errno));
        // Works through the pointer to the member, which becomes null, so the destructor does not
        // close the file a second time.
        close_list(*f);
    }
    print(OUTLIST, "\n  Total number of bad traces = %d\n", total_badtraces);
    total_badtraces = 0;
    // Without this, a next pass starting with the record that ended this one would get no record
    // number on its first line.
    aued_rec = -32768;
}
