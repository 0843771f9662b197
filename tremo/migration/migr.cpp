/*
 * Migrates a stacked section in one go and hands the result back trace by trace. The constructor
 * checks the card, the input and the velocities. In preproc, read_section fills section as a
 * regular grid of CDP slots, and migrate replaces it with the migrated samples in the same layout.
 * proc then finds a trace's slot through cdps by counting the traces it meets, so it must see the
 * same traces in the same order as read_section did. Velocity times stay in ms in functions and
 * are converted to samples in copies.
 */
#include "tremo/migration/migr.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "common/amplitude.h"
#include "common/convert.h"
#include "dsp/migration.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/control/run_context.h"
#include "tremo/data/inpf.h"
#include "tremo/data/trace.h"
#include "tremo/moveout/velf_cards.h"

using namespace seis::nmo;

namespace {

// Half the station spacing, |word 19 / word 35| / |word 86 - word 87| / 2,
// from the geometry a stacked trace keeps of the last trace of its gather;
// 0 when the words give none.
float interval_from_header(const seis::Header& h) {
    // Offset 1000 with multiplier 10 and stations 4 apart gives 1000 / 10 / 4 / 2 = 12.5. A zero
    // in any of the three would divide by zero or carry no distance, and returns 0, which the
    // callers take as no interval.
    const int mult = seis::word(h, seis::kHorizontalMultiplier);
    const int stations =
        std::abs(seis::word(h, seis::kReceiverStation) - seis::word(h, seis::kShotStation));
    const int offset = std::abs(static_cast<int>(seis::word(h, seis::kOffset)));
    if (mult == 0 || stations == 0 || offset == 0) return 0.0f;
    return static_cast<float>(offset) / static_cast<float>(mult) / static_cast<float>(stations) /
           2.0f;
}

const char* method_name(int m) {
    return m == 1 ? "phase shift" : "Kirchhoff";
}

}  // namespace

Migr::Migr(RunContext& ctx) : Process(MIGR, false) {
    print(DEBUG, "Migr ");
    read_fields(ctx);
    stacked_in_run = card_in_chain(ctx, STAK);
    check_input(ctx);
    functions = read_velf_cards(ctx, "*MIGR", "*MIGR");
    if (method == 1) average_velocity(ctx);
    migr_info();
    read_next_defcard();
}

Migr::~Migr() {
    print(DEBUG, "~Migr ");
}

void Migr::read_fields(RunContext&) {
    const int n = num_cardword();
    if (n > 6) fatal(CARD_ERROR, "*MIGR: Too many parameters");
    // num_cardword counts the card's name, so field k is there when the count is above k; fields
    // left off keep their defaults.
    if (n > 1) method = int_cardword(1);
    if (method != 1 && method != 2)
        fatal(CARD_ERROR, "*MIGR: Method (Field# 1) must be either 1 or 2");
    if (n > 2) cdp_interval = float_cardword(2);
    // Written as a negated test so that a NaN is refused too; the tests of dip and aperture below
    // work the same way.
    if (!(cdp_interval >= 0.0f))
        fatal(CARD_ERROR, "*MIGR: CDP interval (Field# 2) must not be negative");
    if (n > 3) dip = float_cardword(3);
    if (!(dip > 0.0f && dip < 90.0f))
        fatal(CARD_ERROR, "*MIGR: Largest dip (Field# 3) must be above 0 and below 90 degrees");
    if (n > 4) aperture = float_cardword(4);
    if (!(aperture > 0.0f)) fatal(CARD_ERROR, "*MIGR: Aperture (Field# 4) must be positive");
    if (n > 5) taper = int_cardword(5);
    if (taper < 0) fatal(CARD_ERROR, "*MIGR: Taper (Field# 5) must not be negative");
}

// The section must be a stack: made by a *STAK of this run, or the input
// file's data type.  A stacked input file also shows its CDP range and, in
// its first header, whether the headers give the CDP interval.
void Migr::check_input(RunContext& ctx) {
    // A stack made in this run is not described by the input file's header. header_interval then
    // stays 0 and read_section looks for the interval in the stacked traces themselves.
    if (stacked_in_run) return;
    const int code = seis::word(ctx.reelheader, seis::kRecordIndexCode);
    if (code != seis::kCdpStackData) {
        const std::string name =
            seis::data_type_name(code, seis::word(ctx.reelheader, seis::kRecordKeyWord));
        fatal(CARD_ERROR, "*MIGR: Input is not a stack (word# 1 = %d, %s): stack it first (*STAK)",
              code, name.c_str());
    }
    if (ctx.proc_last_rec <= ctx.proc_first_rec)
        fatal(CARD_ERROR, "*MIGR: Fewer than 2 traces to migrate (CDP# %d only)",
              ctx.proc_first_rec);
    header_interval = interval_from_header(ctx.reelheader);
    if (cdp_interval == 0.0f && header_interval == 0.0f)
        fatal(CARD_ERROR,
              "*MIGR: CDP interval (Field# 2) is 0 and the headers carry none (word# 19, 35, 86, "
              "87)");
}

// Phase shift takes one velocity function: the average of the RMS functions
// of the cards, sample by sample, turned into interval velocities (Dix).
void Migr::average_velocity(RunContext& ctx) {
    const size_t p = static_cast<size_t>(std::max<int>(ctx.proc_samp, 1));
    std::vector<double> sum(p, 0.0);
    std::vector<float> v(p);
    // Each function is taken by copy, as its times are changed from ms to samples: 1000 ms at 0.25
    // samples per ms becomes sample 250. The member keeps the ms for migr_info and migrate.
    for (VelocityFunction f : functions) {
        for (auto& t : f.t) t = seis::trunc16(static_cast<float>(t) * ctx.spms);
        time_interp(f, v);
        for (size_t k = 0; k < p; ++k) sum[k] += static_cast<double>(v[k]);
    }
    for (size_t k = 0; k < p; ++k)
        v[k] = static_cast<float>(sum[k] / static_cast<double>(functions.size()));
    vint_avg.assign(p, 0.0f);
    const size_t bad = seis::interval_from_rms(v, vint_avg);
    // An index below p marks a sample with no interval velocity. Dividing by spms turns it back
    // into ms for the message: sample 250 at 0.25 samples per ms is 1000 ms.
    if (bad < p)
        fatal(CARD_ERROR,
              "*MIGR: The velocities fall too fast at %d ms: no interval velocity (Dix)",
              seis::trunc32(static_cast<float>(bad) / ctx.spms));
}

void Migr::migr_info() const {
    print(OUTLIST, "  MIGR : Method (Field# 1)        = %d (%s)\n", method, method_name(method));
    if (cdp_interval > 0.0f)
        print(OUTLIST, "  MIGR : CDP interval (Field# 2)  = %.2lf\n",
              static_cast<double>(cdp_interval));
    else if (header_interval > 0.0f)
        print(OUTLIST, "  MIGR : CDP interval (Field# 2)  = 0: %.2lf from the headers\n",
              static_cast<double>(header_interval));
    else
        print(OUTLIST, "  MIGR : CDP interval (Field# 2)  = 0: from the headers of the stack\n");
    print(OUTLIST, "  MIGR : Largest dip (Field# 3)   = %.2lf degrees\n", static_cast<double>(dip));
    if (method == 2)
        print(OUTLIST, "  MIGR : Aperture (Field# 4)      = %.2lf\n",
              static_cast<double>(aperture));
    else
        print(OUTLIST, "  MIGR : Aperture (Field# 4)      = %.2lf (not used by phase shift)\n",
              static_cast<double>(aperture));
    print(OUTLIST,
          "  MIGR : Taper (Field# 5)         = %d traces at the edges, %d samples at the bottom\n",
          taper, taper);
    print(OUTLIST,
          "  MIGR : Defaults: method %d, CDP interval 0 (headers), dip %.0lf, aperture %.0lf, "
          "taper %d\n",
          kDefaultMethod, static_cast<double>(kDefaultDip), static_cast<double>(kDefaultAperture),
          kDefaultTaper);
    list_velf_functions(functions);
    if (method == 1 && functions.size() > 1)
        print(OUTLIST,
              "  MIGR : Phase shift uses the average of the %d velocity functions (v(t) only)\n",
              static_cast<int>(functions.size()));
}

void Migr::preproc(RunContext& ctx) {
    print(ALL, "\n*Migr ");
    read_section(ctx);
    migrate(ctx);
    next_trace = 0;
}

// Reads the whole section of the phase's input, in amplitudes, and places
// every trace at its CDP.
void Migr::read_section(RunContext& ctx) {
    nt = static_cast<size_t>(std::max<int>(ctx.proc_samp, 0));
    std::vector<float> rows;
    std::vector<char> live;
    cdps.clear();
    float found_interval = 0.0f;
    // The position taken here is set again after the loop, as the run goes on to read the same
    // traces for proc.
    set_inpffile_position(ctx, GET);
    reset_inpffile_position(ctx, ctx.proc_first_rec);
    while (get_nextinpftrace(ctx)) {
        ProcTrace& tr = *ctx.trace;
        const int16_t record = tr.header[static_cast<size_t>(ctx.record_index)];
        if (record > ctx.proc_last_rec) break;
        if (tr.word(seis::kRecordIndexCode) != seis::kCdpStackData)
            fatal(ERROR, "*MIGR: Trace of CDP# %d is not stacked (word# 1 = %d)",
                  tr.word(seis::kCdp), tr.word(seis::kRecordIndexCode));
        const int cdp = tr.word(seis::kCdp);
        // Equal CDPs are refused as well as falling ones, so each trace gets a grid slot of its
        // own and the differences taken below are positive.
        if (!cdps.empty() && cdp <= cdps.back())
            fatal(ERROR,
                  "*MIGR: CDP# %d follows CDP# %d: the stack must be in increasing CDP order", cdp,
                  cdps.back());
        // cdps, live and rows grow together, one entry or row per trace, dead ones included; index
        // i means the same trace in each of them and in proc.
        cdps.push_back(cdp);
        const bool is_live = tr.word(seis::kTraceId) == seis::kLiveTrace;
        live.push_back(is_live ? 1 : 0);
        const size_t at = rows.size();
        // The row starts as zeros, so a dead trace, or a live one shorter than nt, needs no
        // further filling.
        rows.resize(at + nt, 0.0f);
        if (is_live) {
            const float f = seis::kept_factor(tr.header);
            // A negative sample count is taken as 0 before the cast to size_t, which would
            // otherwise turn it into a huge number.
            const size_t n = std::min<size_t>(
                nt, static_cast<size_t>(std::max<int>(tr.word(seis::kSampleCount), 0)));
            for (size_t k = 0; k < n; ++k) rows[at + k] = static_cast<float>(tr.data[k]) * f;
            if (found_interval == 0.0f) found_interval = interval_from_header(tr.header);
        }
    }
    set_inpffile_position(ctx, SET);

    if (cdps.size() < 2)
        fatal(ERROR, "*MIGR: Fewer than 2 traces to migrate (%d)", static_cast<int>(cdps.size()));
    // The grid step is the greatest common divisor of the CDP differences; starting from 0 lets
    // the first difference stand as it is. CDPs 100, 104 and 110 differ by 4 and 6: step 2, ntr =
    // 10 / 2 + 1 = 6 slots, with the traces in slots 0, 2 and 5.
    int step = 0;
    for (size_t i = 1; i < cdps.size(); ++i) step = std::gcd(step, cdps[i] - cdps[i - 1]);
    first_cdp = cdps.front();
    cdp_step = std::max(step, 1);
    ntr = static_cast<size_t>((cdps.back() - first_cdp) / cdp_step + 1);
    section.assign(ntr * nt, 0.0f);
    int dead = 0;
    for (size_t i = 0; i < cdps.size(); ++i) {
        if (!live[i]) {
            ++dead;
            continue;
        }
        const size_t g = static_cast<size_t>((cdps[i] - first_cdp) / cdp_step);
        std::copy(rows.begin() + static_cast<ptrdiff_t>(i * nt),
                  rows.begin() + static_cast<ptrdiff_t>((i + 1) * nt),
                  section.begin() + static_cast<ptrdiff_t>(g * nt));
    }
    // Only a stack made in this run can come here without an interval, since check_input stops a
    // stacked file that has none.
    if (cdp_interval == 0.0f && header_interval == 0.0f) {
        if (found_interval == 0.0f)
            fatal(ERROR,
                  "*MIGR: CDP interval (Field# 2) is 0 and the headers carry none (word# 19, 35, "
                  "86, 87)");
        header_interval = found_interval;
    }
    print(OUTLIST, "\n  MIGR : %d traces, CDP# %d to %d in steps of %d, %.2lf apart\n",
          static_cast<int>(cdps.size()), first_cdp, cdps.back(), cdp_step,
          static_cast<double>((cdp_interval > 0.0f ? cdp_interval : header_interval) *
                              static_cast<float>(cdp_step)));
    const int missing = static_cast<int>(ntr) - static_cast<int>(cdps.size());
    if (missing > 0 || dead > 0)
        print(WARNING, "*MIGR: %d missing CDPs and %d dead traces are migrated as zero traces",
              missing, dead);
}

void Migr::migrate(RunContext& ctx) {
    // The interval is per CDP number, so it grows with the step: 12.5 with a step of 2 puts the
    // slots 25 apart. A value on the card wins over the headers.
    const float dx =
        (cdp_interval > 0.0f ? cdp_interval : header_interval) * static_cast<float>(cdp_step);
    // Sample interval in seconds: 0.25 samples per ms gives 1 / 250 = 0.004.
    const float dt = 1.0f / (ctx.spms * 1000.0f);
    seis::taper_section(section, ntr, nt, static_cast<size_t>(taper), static_cast<size_t>(taper));
    std::vector<float> out(section.size(), 0.0f);
    seis::MigrationWork work;
    if (method == 1) {
        seis::PhaseShiftParams p;
        p.dt = dt;
        p.dx = dx;
        p.max_dip_deg = dip;
        p.threads = ctx.threads;
        std::vector<float> vint = vint_avg;
        // vint_avg was sized in the constructor, so it is cut, or extended with its last velocity,
        // to the nt samples of this phase.
        vint.resize(nt, vint.empty() ? 1.0f : vint.back());
        seis::phase_shift_migrate(section, out, ntr, nt, vint, p, &work);
        // Where the time goes: one complex multiply and add per update, a
        // square root, cosine and sine per multiplier.
        print(OUTLIST,
              "  MIGR : Phase shift: transforms of %d samples and %d traces, %llu wavefield "
              "updates, %llu multipliers\n",
              static_cast<int>(work.time_points), static_cast<int>(work.trace_points),
              static_cast<unsigned long long>(work.updates),
              static_cast<unsigned long long>(work.multipliers));
    } else {
        std::vector<VelocityFunction> in_samples = functions;
        for (auto& f : in_samples)
            for (auto& t : f.t) t = seis::trunc16(static_cast<float>(t) * ctx.spms);
        VelocityModel model;
        model.prepare(std::move(in_samples), static_cast<int>(nt));
        std::vector<float> vrms(ntr * nt);
        for (size_t g = 0; g < ntr; ++g) {
            const NmoVelocity v = model.at_cdp(first_cdp + static_cast<int>(g) * cdp_step);
            // An empty vel2 stands for one velocity v at every sample; otherwise vel2 holds
            // squared velocities, hence the root.
            for (size_t k = 0; k < nt; ++k)
                vrms[g * nt + k] = v.vel2.empty() ? v.v : std::sqrt(v.vel2[k]);
        }
        seis::KirchhoffParams p;
        p.dt = dt;
        p.dx = dx;
        p.max_dip_deg = dip;
        p.aperture = aperture;
        p.threads = ctx.threads;
        seis::kirchhoff_migrate(section, out, ntr, nt, vrms, p, &work);
        print(OUTLIST, "  MIGR : Kirchhoff: %llu terms summed\n",
              static_cast<unsigned long long>(work.terms));
    }
    // out has the layout of section, trace g from g * nt on, so proc can keep using the slot
    // numbers.
    section = std::move(out);
}

// Every live trace takes its migrated samples, requantised with a new kept
// factor; dead traces pass unchanged.
Next Migr::proc(RunContext& ctx) {
    ProcTrace& tr = *ctx.trace;
    // Counted before the test for dead traces, because cdps has an entry for them too; skipping
    // the count would give later traces the wrong slot.
    const size_t i = next_trace++;
    if (i >= cdps.size()) fatal(CODE_ERROR, "Migr::proc: more traces than the section read");
    if (tr.word(seis::kTraceId) != seis::kLiveTrace) return Next::kGoOn;
    const size_t g = static_cast<size_t>((cdps[i] - first_cdp) / cdp_step);
    // Limited by both the section's rows and the trace's own size, so neither is overrun; samples
    // past n are left as they are.
    const size_t n = std::min<size_t>(nt, static_cast<size_t>(tr.sample_size));
    // Each output trace requantised to a peak of seis::kRequantisePeak counts, with the
    // factor that says what they mean (none for a trace of zeros).
    const std::vector<double> a(section.begin() + static_cast<ptrdiff_t>(g * nt),
                                section.begin() + static_cast<ptrdiff_t>(g * nt + n));
    const float f =
        seis::requantise(a, seis::kRequantisePeak, std::span<int16_t>(tr.data.get(), n));
    if (std::any_of(a.begin(), a.end(), [](double x) { return x != 0.0; }))
        seis::set_kept_factor(tr.header, f);
    else
        seis::reset_kept_factor(tr.header);
    return Next::kGoOn;
}

void Migr::postproc(RunContext&) {
    print(DEBUG, "\n*Migr ");
    section = {};
    cdps = {};
}
