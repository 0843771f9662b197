/*
 * Finds the time shift that lines a trace up with its pilot, and checks the card parameters that
 * steer the search. The free functions keep no state: the caller passes gate start, gate length
 * and pilot energy to cross_correlate, which adds the limit and threshold fields and the run's
 * sample count and hands over to xcor_shift. assign_cdppilot must run before
 * assign_perc_parameter, which counts its weights against the final cdppilot.
 */
#include "tremo/statics/autsrese.h"

#include <algorithm>
#include <cmath>

#include "common/convert.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/control/run_context.h"

float pilot_autocor(int first, int size, const int16_t* s, int count) {
    float sum = 0.0f;
    for (int j = std::max(first, 0); j < std::min(first + size, count); ++j) {
        const float v = s[j];
        sum += v * v;
    }
    return sum;
}

// cdps must ascend, because the scan stops at the first entry above cdp; times[0] is read even
// when n is 0. With entries at 100 and 200, times 500 and 600 and a gate of 100, CDP 150 gives 600
// - 50 * 1 - 50 = 500.
int16_t interp_gatetime(int16_t cdp, int16_t n, const int16_t* cdps, const int16_t* times,
                        int16_t gatesize) {
    const int h = gatesize / 2;
    if (n <= 1) return static_cast<int16_t>(times[0] - h);
    int i = 0;
    for (; i < n; ++i) {
        if (cdps[i] == cdp) return static_cast<int16_t>(times[i] - h);
        if (cdps[i] > cdp) break;
    }
    if (i == 0) return static_cast<int16_t>(times[0] - h);
    if (i == n) return static_cast<int16_t>(times[n - 1] - h);
    const float slope =
        static_cast<float>(times[i] - times[i - 1]) / static_cast<float>(cdps[i] - cdps[i - 1]);
    const float t = static_cast<float>(times[i]) - static_cast<float>(cdps[i] - cdp) * slope -
                    static_cast<float>(h);
    return seis::trunc16(t);
}

// The pilot stays put while the trace slides, so pilot_energy is one constant and only the trace
// energy is summed again at each lag. If trace[j + 3] equals pilot[j], the best lag is 3 and the
// result -3. A result of 0 can also be a genuine match, so callers must test fail.
int16_t xcor_shift(int16_t limit, float threshold, int start, int size, float pilot_energy,
                   const int16_t* pilot, const int16_t* trace, int count, bool& fail) {
    float best = threshold;
    int best_lag = 0;
    fail = true;
    // A pilot without energy in the gate correlates with nothing.
    if (!(pilot_energy > 0.0f)) return 0;
    auto at = [count](const int16_t* s, int j) -> float {
        return (j >= 0 && j < count) ? static_cast<float>(s[j]) : 0.0f;
    };
    for (int lag = -limit; lag <= limit; ++lag) {
        float e = 0.0f;
        float p = 0.0f;
        for (int j = start; j <= start + size; ++j) {
            const float d = at(trace, j + lag);
            e += d * d;
            p += at(pilot, j) * d;
        }
        // An all-zero trace window would divide by zero below.
        if (e == 0.0f) continue;
        const float r = p / std::sqrt(pilot_energy * e);
        // A coefficient equal to the threshold is accepted, and on a tie the later lag wins.
        if (r >= best) {
            best = r;
            best_lag = lag;
            fail = false;
        }
    }
    return static_cast<int16_t>(-best_lag);
}

// Weights 1, 2, 1 have mean 4/3 and become 0.75, 1.5, 0.75, so their sum equals n. On false they
// are left untouched.
bool normalize_weights(float* w, int n) {
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) sum += w[i];
    const float mean = sum / static_cast<float>(n);
    if (mean == 0.0f) return false;
    for (int i = 0; i < n; ++i) w[i] /= mean;
    return true;
}

AutsRese::AutsRese(def_cardtype card, RunContext& ctx)
    : Process(card, false), pilottrace(std::make_unique<Trace>(ctx.samp)) {
    print(DEBUG, "AutsRese ");
}

AutsRese::~AutsRese() {
    print(DEBUG, "~AutsRese ");
    pilot.reset();
    pilottrace.reset();
}

void AutsRese::assign_perc_parameter(const Card& card) {
    // cdppilot has already been made odd here: a field of 4 became 5 and needs five weights.
    if (card.size() - 1 != cdppilot)
        fatal(CARD_ERROR, "PERC: # of defined percentages (%d) not match # of pilot CDPs (%d)",
              card.size() - 1, cdppilot);
    perc = std::make_unique<float[]>(static_cast<size_t>(cdppilot));
    for (int i = 0; i < cdppilot; ++i) perc[static_cast<size_t>(i)] = card.float_word(i + 1);
    if (!normalize_weights(perc.get(), cdppilot))
        fatal(CARD_ERROR, "PERC: Normalized weight is zero");
}

void AutsRese::assign_cdppilot(int field) {
    cdppilot = int_cardword(field);
    if (cdppilot < 1) fatal(CARD_ERROR, "Field# %d: CDPpilot must be at least 1", field);
    // An odd count gives the centre CDP equally many neighbours on both sides.
    if (cdppilot % 2 == 0) {
        ++cdppilot;
        print(CARD_WARNING, "Field# %d: Change CDPpilot to %d", field, cdppilot);
    }
}

void AutsRese::assign_threshold(int field) {
    xcor_threshold = float_cardword(field);
    // The negated range test also catches NaN.
    if (!(xcor_threshold >= 0.0f && xcor_threshold <= 1.0f)) {
        xcor_threshold = 0.5f;
        print(CARD_WARNING, "Field# %d: Change threshold to 0.5", field);
    }
}

void AutsRese::both(const char* text) {
    print(DEBUG, "%s", text);
    print(OUTLIST, "%s", text);
}

void AutsRese::start_listing_line() const {
    both("\n");
    print(ALL, "%-4d", pilotcdp);
    both(":");
}

// Needs perc filled by assign_perc_parameter; the weights printed are the normalised ones, not
// those on the card.
void AutsRese::perc_info() const {
    print(OUTLIST, "                  CDP-Weight :");
    for (int i = 0; i < cdppilot; ++i)
        print(OUTLIST, " %4.2lf", static_cast<double>(perc[static_cast<size_t>(i)]));
    print(OUTLIST, "\n");
}

int16_t AutsRese::cross_correlate(RunContext& ctx, int start, int size, float pilot_energy,
                                  const int16_t* pilot_samples, const int16_t* data, bool& fail) {
    return xcor_shift(limit, xcor_threshold, start, size, pilot_energy, pilot_samples, data,
                      ctx.proc_samp, fail);
}
