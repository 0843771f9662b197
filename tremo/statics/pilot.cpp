/*
 * Builds the pilot traces in two passes over temporary files. The StackFile constructor reads the
 * input and writes stacked traces; the PilotFile constructor, which runs after it, averages a
 * sliding window of those around each record to process. Both passes work in the shared ctx.trace
 * and its sum buffers, so whatever that trace held before is overwritten. The pilot file is left
 * rewound, ready to be read from its first trace.
 */
#include "tremo/statics/pilot.h"

#include <algorithm>

#include "common/convert.h"
#include "tremo/control/print.h"
#include "tremo/control/run_context.h"
#include "tremo/control/tempname.h"
#include "tremo/data/inpf.h"
#include "tremo/data/trace.h"

namespace {

int16_t record_of(const RunContext& ctx) {
    return ctx.trace->header[static_cast<size_t>(ctx.record_index)];
}

}  // namespace

// ---------------------------------------------------------------- StackFile

StackFile::StackFile(RunContext& ctx, int16_t cdppilot, float minoffset, float maxoffset) {
    print(DEBUG, "StackFile ");
    const std::string& name = temporary_list().unique_filename("XXSTACK");
    stackfile = std::make_unique<OutInpFile>(name, true);
    print(ALL, "\nStacked file = %s\n", name.c_str());
    stackfile->openfile();
    ctx.trace->allocate_trace_sum(1, ctx.proc_samp);

    // The range is widened by half a window so that pilots at the edges have neighbours, then
    // clipped to the input. With cdppilot 5, records 100 to 200 to process and input 99 to 300, it
    // stacks 99 to 202.
    const int half = cdppilot / 2;
    const int first = std::max<int>(ctx.proc_first_rec - half, ctx.inp_first_rec);
    const int last = std::min<int>(ctx.proc_last_rec + half, ctx.inp_last_rec);

    // The input position is saved here and put back after the loop, so that normal reading resumes
    // where it stood.
    set_inpffile_position(ctx, GET);
    reset_inpffile_position(ctx, static_cast<int16_t>(first));
    bool used = false;
    while (get_nextinpftrace(ctx)) {
        const int16_t record = record_of(ctx);
        if (record > last) break;
        if (ctx.trace->word(seis::kTraceId) == seis::kLiveTrace) {
            const int16_t multiplier = ctx.trace->word(seis::kHorizontalMultiplier);
            if (multiplier == 0)
                fatal(ERROR, "No horizontal multiplier (word# 35 = 0) in trace# %d of record# %d",
                      ctx.trace->word(seis::kTraceNumber), record);
            // The stored offset is scaled by its multiplier: 1500 with 10 is 150. Both limits are
            // inclusive.
            const float offset =
                static_cast<float>(ctx.trace->word(seis::kOffset)) / static_cast<float>(multiplier);
            if (offset < minoffset || offset > maxoffset)
                ctx.trace->word(seis::kTraceId) = seis::kDeadTrace;
            else
                used = true;
        }
        // Rejected traces are marked dead rather than skipped, so they still reach trace_sum,
        // whose result decides when a stacked trace is written.
        if (ctx.trace->trace_sum(ctx.proc_samp)) {
            ctx.trace->word(seis::kHistoryLength) = 0;
            stackfile->writetrace(*ctx.trace, ctx.proc_samp, ctx.record_index);
        }
    }
    set_inpffile_position(ctx, SET);

    // Without one live trace inside the offset limits there is nothing to correlate with, so the
    // run stops here.
    if (!used) {
        stackfile->closefile();
        stackfile.reset();
        fatal(ERROR, "%s%s%s", "No good stacked trace has been found.\n",
              "Check *AUTS-card for minimum & maximum offsets (Field# 7 & 8)\n",
              "or check input seismic data");
    }
}

StackFile::~StackFile() {
    print(DEBUG, "~StackFile ");
    stackfile.reset();
}

// ---------------------------------------------------------------- PilotFile

PilotFile::PilotFile(RunContext& ctx, int16_t cdppilot, float minoffset, float maxoffset,
                     bool perc_flag, const float* perc)
    : StackFile(ctx, cdppilot, minoffset, maxoffset) {
    print(DEBUG, "PilotFile ");
    const std::string& name = temporary_list().unique_filename("XXPILOT");
    pilotfile = std::make_unique<OutInpFile>(name, false);
    pilotfile->openfile();

    stackfile->rewindfile();
    if (!stackfile->gettrace(*ctx.trace)) fatal(ERROR, "Stacked file exhausted");

    // Stacked traces all have this length, so pos can be kept as the byte offset of the centre
    // trace and moved on by one length per pilot.
    const int64_t length = seis::trace_bytes(ctx.proc_samp);
    int64_t pos = 0;
    while (record_of(ctx) != ctx.proc_first_rec) {
        // The input may lack the first record to process: start at the
        // first stacked record after it.
        if (record_of(ctx) > ctx.proc_first_rec) break;
        if (!stackfile->gettrace(*ctx.trace)) fatal(ERROR, "Stacked file exhausted");
        pos += length;
    }
    int16_t b = record_of(ctx);

    // Clears what the stacking pass may have left in the sum buffers.
    ctx.trace->reset_trace_sum(ctx.proc_samp);
    print(ALL, "\nPilot file   = %s\n", name.c_str());
    const int half = cdppilot / 2;
    const size_t n = static_cast<size_t>(ctx.proc_samp);
    while (b <= ctx.proc_last_rec) {
        print(ALL, "%-4d", b);
        // Steps back half a window, but not before the start of the file. Where records are
        // missing this lands too early, and the test on b - half skips the surplus traces.
        stackfile->seekfile(std::max<int64_t>(pos - half * length, 0), SEEK_SET);
        while (stackfile->gettrace(*ctx.trace)) {
            const int16_t record = record_of(ctx);
            if (record < b - half) continue;
            if (record > b + half) break;
            // The weight index counts from the window's first record: with b = 100 and half = 1,
            // records 99, 100, 101 take weights 0, 1, 2. The bound keeps an even cdppilot from
            // reading past perc.
            if (perc_flag && record - b + half < cdppilot) {
                const float w = perc[record - b + half];
                for (size_t i = 0; i < n; ++i)
                    ctx.trace->data[i] =
                        seis::clamp16(seis::trunc32(static_cast<float>(ctx.trace->data[i]) * w));
            }
            // Cleared for each trace going into the sum and set once after the loop, so the
            // finished pilot is marked as a record of its own.
            ctx.trace->word(seis::kEndOfRecord) = 0;
            ctx.trace->trace_sum(ctx.proc_samp);
        }
        ctx.trace->word(seis::kEndOfRecord) = 1;
        ctx.trace->trace_average(ctx.proc_samp);
        // The last trace read may belong to another record, so the centre's number is written
        // explicitly.
        ctx.trace->header[static_cast<size_t>(ctx.record_index)] = b;
        ctx.trace->word(seis::kHistoryLength) = 0;
        pilotfile->writetrace(*ctx.trace, ctx.proc_samp, ctx.record_index);

        pos += length;
        // Reading the window moved the file position, hence the absolute seek to the next centre.
        // Running out of stacked traces is the normal end when the input stops before
        // proc_last_rec.
        if (stackfile->seekfile(pos, SEEK_SET) != 0 || !stackfile->gettrace(*ctx.trace)) break;
        b = record_of(ctx);
    }
    stackfile->closefile();
    pilotfile->rewindfile();
}

PilotFile::~PilotFile() {
    print(DEBUG, "~PilotFile ");
    pilotfile.reset();
}
