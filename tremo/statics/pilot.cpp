#include "tremo/statics/pilot.h"

#include <algorithm>

#include "common/convert.h"
#include "tremo/control/print.h"
#include "tremo/control/tempname.h"
#include "tremo/data/inpf.h"
#include "tremo/data/params.h"
#include "tremo/data/trace.h"

namespace {

int16_t record_of(const Trace& t) { return t.header[static_cast<size_t>(record_index)]; }

}  // namespace

// ---------------------------------------------------------------- StackFile

StackFile::StackFile(int16_t cdppilot, float minoffset, float maxoffset) {
    print(DEBUG, "StackFile ");
    const std::string& name = temporary_list().unique_filename("XXSTACK");
    stackfile = std::make_unique<OutInpFile>(name, true);
    print(ALL, "\nStacked file = %s\n", name.c_str());
    stackfile->openfile();
    trace->allocate_trace_sum(1);

    const int half = cdppilot / 2;
    const int first = std::max<int>(proc_first_rec - half, inp_first_rec);
    const int last = std::min<int>(proc_last_rec + half, inp_last_rec);

    set_inpffile_position(GET);
    reset_inpffile_position(static_cast<int16_t>(first));
    bool used = false;
    while (get_nextinpftrace()) {
        const int16_t record = record_of(*trace);
        if (record > last) break;
        if (trace->word(seis::kTraceId) == seis::kLiveTrace) {
            const int16_t multiplier = trace->word(seis::kHorizontalMultiplier);
            if (multiplier == 0)
                fatal(ERROR, "No horizontal multiplier (word# 35 = 0) in trace# %d of record# %d",
                      trace->word(seis::kTraceNumber), record);
            const float offset = static_cast<float>(trace->word(seis::kOffset)) /
                                 static_cast<float>(multiplier);
            if (offset < minoffset || offset > maxoffset)
                trace->word(seis::kTraceId) = seis::kDeadTrace;
            else
                used = true;
        }
        if (trace->trace_sum()) {
            trace->word(seis::kHistoryLength) = 0;
            stackfile->writetrace();
        }
    }
    set_inpffile_position(SET);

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

PilotFile::PilotFile(int16_t cdppilot, float minoffset, float maxoffset, bool perc_flag,
                     const float* perc)
    : StackFile(cdppilot, minoffset, maxoffset) {
    print(DEBUG, "PilotFile ");
    const std::string& name = temporary_list().unique_filename("XXPILOT");
    pilotfile = std::make_unique<OutInpFile>(name, false);
    pilotfile->openfile();

    stackfile->rewindfile();
    if (!stackfile->gettrace()) fatal(ERROR, "Stacked file exhausted");

    const int64_t length = seis::trace_bytes(proc_samp);
    int64_t pos = 0;
    while (record_of(*trace) != proc_first_rec) {
        // The input may lack the first record to process: start at the
        // first stacked record after it.
        if (record_of(*trace) > proc_first_rec) break;
        if (!stackfile->gettrace()) fatal(ERROR, "Stacked file exhausted");
        pos += length;
    }
    int16_t b = record_of(*trace);

    trace->reset_trace_sum();
    print(ALL, "\nPilot file   = %s\n", name.c_str());
    const int half = cdppilot / 2;
    const size_t n = static_cast<size_t>(proc_samp);
    while (b <= proc_last_rec) {
        print(ALL, "%-4d", b);
        stackfile->seekfile(std::max<int64_t>(pos - half * length, 0), SEEK_SET);
        while (stackfile->gettrace()) {
            const int16_t record = record_of(*trace);
            if (record < b - half) continue;
            if (record > b + half) break;
            if (perc_flag && record - b + half < cdppilot) {
                const float w = perc[record - b + half];
                for (size_t i = 0; i < n; ++i)
                    trace->data[i] = seis::clamp16(
                        seis::trunc32(static_cast<float>(trace->data[i]) * w));
            }
            trace->word(seis::kEndOfRecord) = 0;
            trace->trace_sum();
        }
        trace->word(seis::kEndOfRecord) = 1;
        trace->trace_average();
        trace->header[static_cast<size_t>(record_index)] = b;
        trace->word(seis::kHistoryLength) = 0;
        pilotfile->writetrace();

        pos += length;
        if (stackfile->seekfile(pos, SEEK_SET) != 0 || !stackfile->gettrace()) break;
        b = record_of(*trace);
    }
    stackfile->closefile();
    pilotfile->rewindfile();
}

PilotFile::~PilotFile() {
    print(DEBUG, "~PilotFile ");
    pilotfile.reset();
}
