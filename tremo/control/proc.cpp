/*
 * Builds a run from the deck and carries it out: operations go into ctx.procs, and ctx.phases cuts
 * that table into half-open index ranges from start_index to end_index. init_process comes first,
 * as planning needs phase 0 to exist; tremo_init then fills both tables, tremo_check verifies them
 * and marks the closing outputs, and tremo_proc runs them. Where the planner splits a phase, a
 * temporary input starts the next one, after a temporary output if no output is there.
 * ctx.cur_phase names the phase being planned, later the one being run.
 */
#include "tremo/control/proc.h"

#include <memory>
#include <vector>

#include "common/trace_format.h"
#include "tremo/control/card.h"
#include "tremo/control/history.h"
#include "tremo/control/operations.h"
#include "tremo/control/print.h"
#include "tremo/control/results.h"
#include "tremo/control/run_context.h"
#include "tremo/control/tempname.h"
#include "tremo/control/trace_batches.h"
#include "tremo/data/inpf.h"
#include "tremo/data/outf.h"
#include "tremo/data/trace.h"

namespace {
// The run whose objects the abort sequence deletes.  The messages call
// their clean-ups without arguments (they know nothing of the run), so the
// one clean-up that needs the run finds it here.
RunContext* g_aborting_run = nullptr;
}  // namespace

RunContext::RunContext() = default;
RunContext::~RunContext() {
    // An abort after this point must not reach a context that no longer exists.
    if (g_aborting_run == this) g_aborting_run = nullptr;
}

int16_t RunContext::cur_total_repeatshot() const {
    return phases[static_cast<size_t>(cur_phase)].repeatshot;
}

void RunContext::assign_cur_repeatshot(int16_t n) {
    phases[static_cast<size_t>(cur_phase)].repeatshot = n;
}

namespace {

void delete_aborting_run() {
    if (g_aborting_run) tremo_delete(*g_aborting_run);
}

// The phase table grows as needed: a deck is not limited to 20 phases.
Phase& planning_phase(RunContext& ctx) {
    return ctx.phases[static_cast<size_t>(ctx.cur_phase)];
}

// Closes the current phase at the present table size and opens the next one there, with the same
// repeat count. With 5 operations in the table, the old phase gets end_index 5, the new one
// start_index 5, and the InpfTemp lands at index 5 as its first operation.
void add_phase(RunContext& ctx) {
    planning_phase(ctx).end_index = static_cast<int16_t>(ctx.procs.size());
    Phase next;
    next.repeatshot = planning_phase(ctx).repeatshot;
    next.start_index = static_cast<int16_t>(ctx.procs.size());
    ctx.phases.push_back(next);
    ctx.cur_phase = static_cast<int16_t>(ctx.phases.size() - 1);
    append_process(ctx, new InpfTemp(ctx));
}

// The temporary output goes in before add_phase takes the table size, so it becomes the last
// operation of the phase being closed.
void add_outf_phase(RunContext& ctx) {
    append_process(ctx, new OutfTemp(ctx));
    add_phase(ctx);
}

// *OUTF followed later by a sort (before another output, residual statics or
// automatic statics) ends its phase, so that the sort reads its file.
void split_after_output(RunContext& ctx) {
    if (cur_defcard() == END) return;
    const def_cardtype next = find_defcard([](def_cardtype c) {
        return c == END || c == OUTFCARD || c == RESE || c == AUTS || c == SORT || c == RSRT;
    });
    // Whichever listed card comes first decides: OUTF, SCAL, SORT splits here, while OUTF, SCAL,
    // OUTF, SORT leaves the split to the second output.
    if (next == SORT || next == RSRT) add_phase(ctx);
}

// Automatic statics, residual statics and wavelet edit read their input
// twice: they start a phase of their own unless they follow an input.
void split_before_statics(RunContext& ctx) {
    Process* last = last_process(ctx);
    if (!last || last->card() == INPF) return;
    if (last->card() == OUTFCARD || last->card() == OUTFTEMP)
        add_phase(ctx);
    else
        add_outf_phase(ctx);
}

// A sort in a phase that already sorts or applies residual statics starts a
// new phase fed by a temporary file.
void split_before_sort(RunContext& ctx) {
    // Walks back no further than the input of the current phase. For INPF, SORT, SCAL and a new
    // SORT it meets the earlier SORT, so OutfTemp goes in at index 3, InpfTemp at 4 and the new
    // sort at 5; for INPF, SCAL and a new SORT it reaches INPF and adds nothing.
    for (auto it = ctx.procs.rbegin(); it != ctx.procs.rend(); ++it) {
        def_cardtype c = (*it)->card();
        if (c == INPF) return;
        if (c == SORT || c == RESE || c == RSRT) {
            add_outf_phase(ctx);
            return;
        }
    }
}

void create(RunContext& ctx, def_cardtype card) {
    Process* p = ctx.factory ? ctx.factory(card, ctx) : create_operation(card, ctx);
    if (!p) fatal(CARD_ERROR, "%s: this operation is not available", cword(0));
    append_process(ctx, p);
}

}  // namespace

void append_process(RunContext& ctx, Process* p) {
    ctx.procs.emplace_back(p);
}
int total_process(const RunContext& ctx) {
    return static_cast<int>(ctx.procs.size());
}
bool card_in_chain(const RunContext& ctx, def_cardtype card) {
    for (const auto& p : ctx.procs)
        if (p->card() == card) return true;
    return false;
}
Process* last_process(const RunContext& ctx) {
    return ctx.procs.empty() ? nullptr : ctx.procs.back().get();
}
int total_phases(const RunContext& ctx) {
    return static_cast<int>(ctx.phases.size());
}
const Phase& phase_at(const RunContext& ctx, int i) {
    return ctx.phases[static_cast<size_t>(i)];
}

namespace {
// Acts only when the last operation of ctx.cur_phase is an output, which is also what makes the
// cast valid; a phase with no operations is left alone.
void flag_last_outf(RunContext& ctx, bool on) {
    const Phase& ph = ctx.phases[static_cast<size_t>(ctx.cur_phase)];
    if (ph.end_index <= ph.start_index) return;
    Process* last = ctx.procs[static_cast<size_t>(ph.end_index - 1)].get();
    if (last->card() == OUTFCARD || last->card() == OUTFTEMP)
        static_cast<Outf*>(last)->set_last_outf(on);
}
}  // namespace

void set_last_outf(RunContext& ctx) {
    flag_last_outf(ctx, true);
}
void reset_last_outf(RunContext& ctx) {
    flag_last_outf(ctx, false);
}

void init_process(RunContext& ctx) {
    ctx.procs.clear();
    ctx.procs.reserve(20);
    ctx.phases.assign(1, Phase{});
    ctx.cur_phase = 0;
    ctx.cur_repeatshot = 0;
    ctx.dead_trace_delete_flag = false;
    ctx.outf_auts_absent = true;
    ctx.deleted = false;
    // A later init_process takes over this pointer, so the abort sequence deletes the objects of
    // the latest run only.
    g_aborting_run = &ctx;
    on_abort(delete_aborting_run);
    init_inpf(ctx);
    init_outf();
}

void tremo_init(RunContext& ctx) {
    print(DEBUG, "\n    CREATED OBJECTS:");
    bool delete_temporaries = read_startcard();
    create_namelists(delete_temporaries);
    ctx.lists_created = true;
    open_master_historyfile();
    read_next_defcard();
    // Operations read the run parameters fixed by the input: the first
    // operation card of a deck must be *INPF.
    if (cur_defcard() != END && cur_defcard() != INPF)
        fatal(CARD_ERROR, "No *Inpf has been specified (at phase# %d)", 0);
    // No card is read in the loop itself: creating an operation has to move the deck on to the
    // next operation card, or the loop would not end. That is why the type is copied before the
    // switch.
    while (cur_defcard() != END) {
        def_cardtype card = cur_defcard();
        switch (card) {
            case INPF:
                append_process(ctx, new InpfCard(ctx));
                break;
            case OUTFCARD:
                append_process(ctx, new OutfCard(ctx));
                split_after_output(ctx);
                break;
            case AUTS:
                split_before_statics(ctx);
                create(ctx, card);
                // Automatic statics close their phase. At the end of the deck no phase is opened,
                // as it would hold nothing but a temporary input.
                if (cur_defcard() != END) add_phase(ctx);
                break;
            case EDWA:
            case RESE:
                split_before_statics(ctx);
                create(ctx, card);
                if (card == EDWA) ctx.dead_trace_delete_flag = true;
                break;
            case MIGR:
                // Migration reads the whole section from the input of its
                // phase, so it follows an input directly.
                split_before_statics(ctx);
                create(ctx, card);
                break;
            case RSRT:
            case SORT:
                split_before_sort(ctx);
                create(ctx, card);
                ctx.dead_trace_delete_flag = true;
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
                create(ctx, card);
                break;
            default:
                fatal(CODE_ERROR, "tremo_init: strange cardtype!");
        }
    }
    if (ctx.procs.empty()) fatal(ERROR, "No processing card");
    // add_phase closes a phase only when another follows, so the last one is closed here.
    planning_phase(ctx).end_index = static_cast<int16_t>(ctx.procs.size());
    close_master_historyfile();
}

void tremo_check(RunContext& ctx) {
    print(DEBUG, "\n\n    PROCESSING-PHASE INDEX:");
    for (size_t i = 0; i < ctx.phases.size(); ++i) {
        const Phase& ph = ctx.phases[i];
        if (ph.start_index >= ph.end_index ||
            ctx.procs[static_cast<size_t>(ph.start_index)]->card() != INPF)
            fatal(ERROR, "No *Inpf has been specified (at phase# %d)", static_cast<int>(i));
    }
    // The first pass has ruled out empty phases, so end_index - 1 is a valid index: start 0 and
    // end 5 give operation 4.
    for (size_t i = 0; i < ctx.phases.size(); ++i) {
        const Phase& ph = ctx.phases[i];
        print(DEBUG, "\nphase# %d: start=%d, end=%d, #repeatshot=%d", static_cast<int>(i),
              ph.start_index, ph.end_index, ph.repeatshot);
        Process* last = ctx.procs[static_cast<size_t>(ph.end_index - 1)].get();
        if (last->card() == OUTFCARD || last->card() == OUTFTEMP) {
            static_cast<Outf*>(last)->set_last_outf(true);
            ctx.outf_auts_absent = false;
        } else if (last->card() == AUTS) {
            ctx.outf_auts_absent = false;
        }
    }
}

void tremo_proc(RunContext& ctx) {
    print(DEBUG, "\n\n    PROCESSING SEQUENCE:");
    for (size_t i = 0; i < ctx.phases.size(); ++i) {
        ctx.cur_phase = static_cast<int16_t>(i);
        const Phase& ph = ctx.phases[i];
        if (ctx.phases.size() > 1) print(ALL, "\n\nPHASE# %d:", static_cast<int>(i + 1));
        for (int16_t j = 0; j < ph.repeatshot; ++j) {
            ctx.cur_repeatshot = j;
            if (ph.repeatshot > 1) print(ALL, "\nRepeatShot# %d:", j + 1);
            print(ALL, "\n    Preprocessing-Phase:");
            for (int k = ph.start_index; k < ph.end_index; ++k)
                ctx.procs[static_cast<size_t>(k)]->preproc(ctx);
            print(ALL, "\n    Processing-Phase:\n");
            // A phase not run in batches goes through one worker and one slot, prepared after
            // preproc as prepare_workers requires.
            if (!run_in_batches(ctx, ph)) {
                for (int k = ph.start_index; k < ph.end_index; ++k)
                    ctx.procs[static_cast<size_t>(k)]->prepare_workers(1, 1);
                // kGoOn and kHold both lead back to the first operation for another round; only
                // kEndOfData stops.
                while (run_operations(ctx, ph.start_index, ph.end_index) != Next::kEndOfData) {
                }
            }
            print(DEBUG, "\n    Postprocessing-Phase:");
            for (int k = ph.start_index; k < ph.end_index; ++k)
                ctx.procs[static_cast<size_t>(k)]->postproc(ctx);
        }
    }
    // The run has ended normally: its results go in place together.
    commit_results();
    // commit_results ends the run on failure, so this is reached only with the results in place.
    run_completed();
}

void tremo_delete(RunContext& ctx) {
    if (ctx.deleted) return;
    // Set before the deletions, so that an abort raised during them does not start them again. The
    // objects then go from the back, last created first.
    ctx.deleted = true;
    print(DEBUG, "\n\n    DELETED OBJECTS:\n");
    while (!ctx.procs.empty()) ctx.procs.pop_back();
    ctx.trace = nullptr;
    if (ctx.lists_created) delete_namelists();
    ctx.lists_created = false;
    // Said only of a run that ended normally, never in the abort sequence.
    if (!run_aborting()) print(ALL, "%s", "\n\nFinish Processing.   ");
}
