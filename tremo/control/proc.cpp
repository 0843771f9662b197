#include "tremo/control/proc.h"

#include <memory>
#include <vector>

#include "common/trace_format.h"
#include "tremo/control/card.h"
#include "tremo/control/history.h"
#include "tremo/control/operations.h"
#include "tremo/control/print.h"
#include "tremo/control/results.h"
#include "tremo/control/tempname.h"
#include "tremo/data/inpf.h"
#include "tremo/data/outf.h"
#include "tremo/data/params.h"
#include "tremo/data/trace.h"

int16_t cur_phase = 0;
int16_t cur_repeatshot = 0;
bool dead_trace_delete_flag = false;
bool input_trace = false;
bool outf_auts_absent = true;

namespace {

// The process table (owned, in execution order) and the phase table.  The
// phase table grows as needed: a deck is not limited to 20 phases.
std::vector<std::unique_ptr<Process>> g_proc;
std::vector<Phase> g_phase;
bool g_lists_created = false;
bool g_deleted = false;

Phase& planning_phase() {
    return g_phase[static_cast<size_t>(cur_phase)];
}

void add_phase() {
    planning_phase().end_index = static_cast<int16_t>(g_proc.size());
    Phase next;
    next.repeatshot = planning_phase().repeatshot;
    next.start_index = static_cast<int16_t>(g_proc.size());
    g_phase.push_back(next);
    cur_phase = static_cast<int16_t>(g_phase.size() - 1);
    append_process(new InpfTemp());
}

void add_outf_phase() {
    append_process(new OutfTemp());
    add_phase();
}

// *OUTF followed later by a sort (before another output, residual statics or
// automatic statics) ends its phase, so that the sort reads its file.
void split_after_output() {
    if (cur_defcard == END) return;
    const def_cardtype next = find_defcard([](def_cardtype c) {
        return c == END || c == OUTFCARD || c == RESE || c == AUTS || c == SORT || c == RSRT;
    });
    if (next == SORT || next == RSRT) add_phase();
}

// Automatic statics, residual statics and wavelet edit read their input
// twice: they start a phase of their own unless they follow an input.
void split_before_statics() {
    Process* last = last_process();
    if (!last || last->card() == INPF) return;
    if (last->card() == OUTFCARD || last->card() == OUTFTEMP)
        add_phase();
    else
        add_outf_phase();
}

// A sort in a phase that already sorts or applies residual statics starts a
// new phase fed by a temporary file.
void split_before_sort() {
    for (auto it = g_proc.rbegin(); it != g_proc.rend(); ++it) {
        def_cardtype c = (*it)->card();
        if (c == INPF) return;
        if (c == SORT || c == RESE || c == RSRT) {
            add_outf_phase();
            return;
        }
    }
}

void create(def_cardtype card) {
    Process* p = create_operation(card);
    if (!p) fatal(CARD_ERROR, "%s: this operation is not available", cword[0]);
    append_process(p);
}

void run_chain(const Phase& ph) {
    for (int i = ph.start_index; i < ph.end_index; ++i) {
        Process* p = g_proc[static_cast<size_t>(i)].get();
        p->proc();
        if (!input_trace) return;
        if (p->use_working_space()) trace->update_data();
        if (p->card() == STAK && trace->word(seis::kEndOfRecord) == 0) return;
    }
}

}  // namespace

Process::Process(def_cardtype card, bool working_space)
    : definition_card(card), need_working_space(working_space) {
    print(DEBUG, "\nProcess ");
}

Process::~Process() {
    print(DEBUG, "~Process\n");
}

void append_process(Process* p) {
    g_proc.emplace_back(p);
}
int total_process() {
    return static_cast<int>(g_proc.size());
}
bool card_in_chain(def_cardtype card) {
    for (const auto& p : g_proc)
        if (p->card() == card) return true;
    return false;
}
Process* last_process() {
    return g_proc.empty() ? nullptr : g_proc.back().get();
}
int total_phases() {
    return static_cast<int>(g_phase.size());
}
const Phase& phase_at(int i) {
    return g_phase[static_cast<size_t>(i)];
}
Process* process_at(int i) {
    return g_proc[static_cast<size_t>(i)].get();
}

void assign_cur_repeatshot(int16_t n) {
    planning_phase().repeatshot = n;
}

int16_t cur_total_repeatshot() {
    return g_phase[static_cast<size_t>(cur_phase)].repeatshot;
}

namespace {
void flag_last_outf(bool on) {
    const Phase& ph = g_phase[static_cast<size_t>(cur_phase)];
    if (ph.end_index <= ph.start_index) return;
    Process* last = g_proc[static_cast<size_t>(ph.end_index - 1)].get();
    if (last->card() == OUTFCARD || last->card() == OUTFTEMP)
        static_cast<Outf*>(last)->set_last_outf(on);
}
}  // namespace

void set_last_outf() {
    flag_last_outf(true);
}
void reset_last_outf() {
    flag_last_outf(false);
}

void init_process() {
    g_proc.clear();
    g_proc.reserve(20);
    g_phase.assign(1, Phase{});
    cur_phase = 0;
    cur_repeatshot = 0;
    dead_trace_delete_flag = false;
    outf_auts_absent = true;
    g_deleted = false;
    on_abort(tremo_delete);
    init_inpf();
    init_outf();
}

void tremo_init() {
    print(DEBUG, "\n    CREATED OBJECTS:");
    bool delete_temporaries = read_startcard();
    create_namelists(delete_temporaries);
    g_lists_created = true;
    open_master_historyfile();
    read_next_defcard();
    // Operations read the run parameters fixed by the input: the first
    // operation card of a deck must be *INPF.
    if (cur_defcard != END && cur_defcard != INPF)
        fatal(CARD_ERROR, "No *Inpf has been specified (at phase# %d)", 0);
    while (cur_defcard != END) {
        def_cardtype card = cur_defcard;
        switch (card) {
            case INPF:
                append_process(new InpfCard());
                break;
            case OUTFCARD:
                append_process(new OutfCard());
                split_after_output();
                break;
            case AUTS:
                split_before_statics();
                create(card);
                if (cur_defcard != END) add_phase();
                break;
            case EDWA:
            case RESE:
                split_before_statics();
                create(card);
                if (card == EDWA) dead_trace_delete_flag = true;
                break;
            case RSRT:
            case SORT:
                split_before_sort();
                create(card);
                dead_trace_delete_flag = true;
                break;
            case AUED:
            case EDFM:
            case EDKL:
            case EDMT:
            case EDRV:
            case RESP:
            case F_FILT:
            case T_FILT:
            case DCON:
            case NMOT:
            case SCAL:
            case STAK:
            case STAT:
            case SURF:
                create(card);
                break;
            default:
                fatal(CODE_ERROR, "tremo_init: strange cardtype!");
        }
    }
    if (g_proc.empty()) fatal(ERROR, "No processing card");
    planning_phase().end_index = static_cast<int16_t>(g_proc.size());
    close_master_historyfile();
}

void tremo_check() {
    print(DEBUG, "\n\n    PROCESSING-PHASE INDEX:");
    for (size_t i = 0; i < g_phase.size(); ++i) {
        const Phase& ph = g_phase[i];
        if (ph.start_index >= ph.end_index ||
            g_proc[static_cast<size_t>(ph.start_index)]->card() != INPF)
            fatal(ERROR, "No *Inpf has been specified (at phase# %d)", static_cast<int>(i));
    }
    for (size_t i = 0; i < g_phase.size(); ++i) {
        const Phase& ph = g_phase[i];
        print(DEBUG, "\nphase# %d: start=%d, end=%d, #repeatshot=%d", static_cast<int>(i),
              ph.start_index, ph.end_index, ph.repeatshot);
        Process* last = g_proc[static_cast<size_t>(ph.end_index - 1)].get();
        if (last->card() == OUTFCARD || last->card() == OUTFTEMP) {
            static_cast<Outf*>(last)->set_last_outf(true);
            outf_auts_absent = false;
        } else if (last->card() == AUTS) {
            outf_auts_absent = false;
        }
    }
}

void tremo_proc() {
    print(DEBUG, "\n\n    PROCESSING SEQUENCE:");
    for (size_t i = 0; i < g_phase.size(); ++i) {
        cur_phase = static_cast<int16_t>(i);
        const Phase& ph = g_phase[i];
        if (g_phase.size() > 1) print(ALL, "\n\nPHASE# %d:", static_cast<int>(i + 1));
        for (int16_t j = 0; j < ph.repeatshot; ++j) {
            cur_repeatshot = j;
            if (ph.repeatshot > 1) print(ALL, "\nRepeatShot# %d:", j + 1);
            print(ALL, "\n    Preprocessing-Phase:");
            for (int k = ph.start_index; k < ph.end_index; ++k)
                g_proc[static_cast<size_t>(k)]->preproc();
            print(ALL, "\n    Processing-Phase:\n");
            input_trace = true;
            while (input_trace) run_chain(ph);
            print(DEBUG, "\n    Postprocessing-Phase:");
            for (int k = ph.start_index; k < ph.end_index; ++k)
                g_proc[static_cast<size_t>(k)]->postproc();
        }
    }
    // The run has ended normally: its results go in place together.
    commit_results();
    run_completed();
}

void tremo_delete() {
    if (g_deleted) return;
    g_deleted = true;
    print(DEBUG, "\n\n    DELETED OBJECTS:\n");
    while (!g_proc.empty()) g_proc.pop_back();
    if (g_lists_created) delete_namelists();
    g_lists_created = false;
    print(ALL, "%s", "\n\nFinish Processing.   ");
}
