/*
 * Reads the velocity cards in two passes and returns one function per CDP, in rising CDP order.
 * The first pass checks each card's layout and order and counts the CDPs, which sizes the result;
 * the second calls store_pairs, which checks the times and velocities and appends them.
 */
#include "tremo/moveout/velf_cards.h"

#include "common/convert.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/control/run_context.h"

using seis::nmo::VelocityFunction;

namespace {

void store_pairs(RunContext& ctx, const Card& card, std::vector<VelocityFunction>& functions) {
    const int16_t cdp = card.int_word(1);
    // The size counts the card name and the CDP as well, so 6 words hold 2 pairs: times in fields
    // 2 and 4, velocities in 3 and 5.
    const int pairs = (card.size() - 2) / 2;
    if (pairs == 0) fatal(CARD_ERROR, "No time-velocity pair");
    if (functions.empty() || functions.back().cdp != cdp)
        functions.push_back(VelocityFunction{cdp, {}, {}});
    VelocityFunction& f = functions.back();
    const int length = seis::trunc32(static_cast<float>(ctx.proc_samp) / ctx.spms);
    for (int i = 0; i < pairs; ++i) {
        const int tf = 2 * i + 2, vf = 2 * i + 3;
        const int16_t t = card.int_word(tf), v = card.int_word(vf);
        if (t < 0) fatal(CARD_ERROR, "Field# %d: Negative time", tf);
        if (t > length) fatal(CARD_ERROR, "Field# %d: Time > Processing trace length", tf);
        // f may already hold pairs of the card before, so the order of times is checked across
        // continuation cards too.
        if (!f.t.empty() && t < f.t.back()) fatal(CARD_ERROR, "Field# %d: Time must increase", tf);
        if (v < 0) fatal(CARD_ERROR, "Field# %d: Negative velocity", vf);
        // A velocity of 0 would divide the offset by zero.
        if (v == 0) fatal(CARD_ERROR, "Field# %d: Zero velocity", vf);
        f.t.push_back(t);
        f.vt.push_back(v);
    }
}

}  // namespace

std::vector<VelocityFunction> read_velf_cards(RunContext& ctx, const char* operation,
                                              const char* no_function) {
    int total = 0;
    // One below MIN_INT, so the first card counts as a new function even if its CDP is MIN_INT.
    int previous = MIN_INT - 1;
    auto check = [&](const Card& card) {
        if (!card.is("VELF")) fatal(CARD_ERROR, "Invalid procedure data card for %s", operation);
        if ((card.size() - 2) % 2 != 0) fatal(CARD_ERROR, "VELF: Missing Field# %d", card.size());
        const int cdp = card.int_word(1);
        if (cdp < previous) fatal(CARD_ERROR, "VELF: CDP# (Field# 1) must increase");
        if (cdp != previous) ++total;
        previous = cdp;
        return true;
    };
    const DataCardCount counted = count_data_cards(check, {}, true);
    if (total == 0) fatal(CARD_ERROR, "No velocity function for %s", no_function);
    std::vector<VelocityFunction> functions;
    functions.reserve(static_cast<size_t>(total));
    list_data_cards(counted,
                    [&ctx, &functions](const Card& card) { store_pairs(ctx, card, functions); });
    return functions;
}

void list_velf_functions(const std::vector<seis::nmo::VelocityFunction>& functions) {
    print(OUTLIST, "  VELF :               CDP      TIME    VELOCITY\n");
    print(OUTLIST, "                               (msec) (length/sec)\n");
    for (const auto& f : functions) {
        print(OUTLIST, "  %24d", f.cdp);
        // The first pair shares the CDP's line; 2 + 24 + 10 and 2 + 34 both end the time in column
        // 36.
        for (size_t i = 0; i < f.t.size(); ++i)
            print(OUTLIST, i == 0 ? "%10d%10d\n" : "  %34d%10d\n", f.t[i], f.vt[i]);
    }
}
