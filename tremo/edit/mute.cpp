/*
 * Finds a mute time for any trace from the few points given on cards, and reads those cards.
 * read_mute_cards fills parallel tables of records, traces and times, whose strictly increasing
 * order the searches depend on. times_to_samples then converts the times in place, and mutetime
 * looks up a trace's header numbers and interpolates, first along the traces of a card and then
 * between records. Outside the given points the nearest one holds.
 */
#include "tremo/edit/mute.h"

#include "common/convert.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/control/run_context.h"
#include "tremo/data/trace.h"

// Needs at least one point and strictly increasing trace numbers. With times 100 and 200 at traces
// 10 and 20, the slope is 10 and trace 13 gets 100 + 3 * 10 = 130.
int interp(int cur_tra, int numtra, const int16_t* tra, const int16_t* usrtime) {
    if (cur_tra <= tra[0]) return usrtime[0];
    if (cur_tra >= tra[numtra - 1]) return usrtime[numtra - 1];
    // The search needs no bound: cur_tra is below the last trace number here, so it stops there at
    // the latest.
    int k = 1;
    while (tra[k] < cur_tra) ++k;
    if (tra[k] == cur_tra) return usrtime[k];
    const int x0 = tra[k - 1], x1 = tra[k];
    const int t0 = usrtime[k - 1], t1 = usrtime[k];
    const float slope = static_cast<float>(t1 - t0) / static_cast<float>(x1 - x0);
    return seis::trunc32(static_cast<float>(t0) + static_cast<float>(cur_tra - x0) * slope);
}

namespace {

int card_time(size_t card, int cur_tra, const MuteTimes& tra, const MuteTimes& usrtime) {
    return interp(cur_tra, static_cast<int>(tra[card].size()), tra[card].data(),
                  usrtime[card].data());
}

}  // namespace

// The tables share the card index, and records must increase strictly. If the cards of records 1
// and 5 give this trace 100 and 200, record 2 gets 100 + 1 * 25 = 125.
int mute_time(int cur_rec, int cur_tra, const std::vector<int16_t>& rec, const MuteTimes& tra,
              const MuteTimes& usrtime) {
    const size_t n = rec.size();
    if (n == 1) {
        // A single point applies to every trace of every record.
        if (tra[0].size() == 1) return usrtime[0][0];
        return card_time(0, cur_tra, tra, usrtime);
    }
    if (cur_rec <= rec[0]) return card_time(0, cur_tra, tra, usrtime);
    if (cur_rec >= rec[n - 1]) return card_time(n - 1, cur_tra, tra, usrtime);
    size_t k = 1;
    while (rec[k] < cur_rec) ++k;
    if (rec[k] == cur_rec) return card_time(k, cur_tra, tra, usrtime);
    const int r0 = rec[k - 1], r1 = rec[k];
    // Each neighbouring card is interpolated at this trace number by itself, so the two cards may
    // list different traces.
    const int t0 = card_time(k - 1, cur_tra, tra, usrtime);
    const int t1 = card_time(k, cur_tra, tra, usrtime);
    const float slope = static_cast<float>(t1 - t0) / static_cast<float>(r1 - r0);
    return seis::trunc32(static_cast<float>(t0) + static_cast<float>(cur_rec - r0) * slope);
}

Mute::Mute(def_cardtype card, const char* name)
    : Edit(card, name),
      opname(name),
      cardname(card == EDMT ? "MUTE" : "FARM"),
      datacard(card == EDMT ? MUTE : FARM) {
    print(DEBUG, "Mute ");
}

Mute::~Mute() {
    print(DEBUG, "~Mute ");
}

// An optional TAPR card first, then the MUTE or FARM cards: checked in the
// silent pass, stored in the listed one.  A MUTE card carries (trace, start,
// end) points, a FARM card (trace, time) points.
void Mute::read_mute_cards(const RunContext& ctx, MuteTimes* starts) {
    // The presence of a start table selects the card layout: three fields a point with it, two
    // without.
    const bool with_start = starts != nullptr;
    const int group = with_start ? 3 : 2;
    bool first = true;  // the next data card is the first
    int records = 0;    // MUTE or FARM cards
    int previous_rec = MIN_INT;
    auto check = [&](const Card& card) {
        const editcardtype kind = define_edit_datacard(card);
        const int n = card.size();
        // TAPR is taken only as the very first data card. A later one falls through to the test
        // below and is an error if no MUTE or FARM card has come yet.
        if (kind == TAPR && first) {
            first = false;
            if (n >= 3) fatal(CARD_ERROR, "TAPR: Too many parameters");
            if (n < 2) missing_parameter_err("TAPR", 1);
            if (card.int_word(1) < 0) invalid_value_err("TAPR", 1);
            return true;
        }
        first = false;
        if (kind != datacard) {
            if (records == 0) fatal(CARD_ERROR, "%s: Missing %s-card", opname, cardname);
            return false;
        }
        // A card without a single point would give no time at all.
        if (n < 2 + group) fatal(CARD_ERROR, "%s: Need more parameters", cardname);
        const int16_t rec = card.int_word(1);
        // Strict order also keeps the record difference that mute_time divides by from being zero;
        // the trace check below does the same for interp.
        if (rec <= previous_rec) fatal(CARD_ERROR, "%s: Record (Field# 1) must increase", cardname);
        previous_rec = rec;
        // The name and the record number take two words: a MUTE card of 8 words has 6 / 3 = 2
        // points, starting at fields 2 and 5.
        const int points = (n - 2) / group;
        if (points > ctx.chan)
            fatal(CARD_ERROR, "%s: Number of specified traces > %d", cardname, ctx.chan);
        int previous_tra = MIN_INT - 1;
        for (int k = 0; k < points; ++k) {
            const int tf = 2 + group * k;
            const int16_t tra = card.int_word(tf);
            if (tra <= previous_tra)
                fatal(CARD_ERROR, "%s: Trace (Field# %d) must increase", cardname, tf);
            previous_tra = tra;
            if (with_start) {
                const int16_t s = card.int_word(tf + 1), e = card.int_word(tf + 2);
                if (e < s)
                    fatal(CARD_ERROR,
                          "MUTE: Start time (Field# %d = %d) > End time (Field# %d = %d)", tf + 1,
                          s, tf + 2, e);
            } else {
                // The value is not used here; the storing pass reads it again.
                card.int_word(tf + 1);
            }
        }
        ++records;
        return true;
    };
    auto store = [&](const Card& card) {
        // A taper card adds no entry to the tables, so they stay parallel.
        if (card.is("TAPR")) {
            mute_taper = card.int_word(1);
            return;
        }
        muterec.push_back(card.int_word(1));
        mutetra.emplace_back();
        mute_endtime.emplace_back();
        if (starts) starts->emplace_back();
        for (int k = 0; k < (card.size() - 2) / group; ++k) {
            const int tf = 2 + group * k;
            mutetra.back().push_back(card.int_word(tf));
            if (with_start) starts->back().push_back(card.int_word(tf + 1));
            // The end time is the last field of a point: tf + 2 on a MUTE card, tf + 1 on a FARM
            // card.
            mute_endtime.back().push_back(card.int_word(tf + group - 1));
        }
    };
    read_data_cards(check, store, [&](int) {
        // Tests its own count because a lone TAPR card passes the check but gives no mute times.
        if (records == 0) fatal(CARD_ERROR, "%s: Missing %s-card", opname, cardname);
    });
}

// Overwrites its input, so callers must run it once per set of cards. At 0.25 samples per ms, 300
// becomes 75; at 2 samples per ms, 32767 would become 65534 and is held at 32767.
void Mute::times_to_samples(const RunContext& ctx, MuteTimes* starts) {
    // Times beyond the 16-bit range stay at its end instead of wrapping round.
    auto convert = [&ctx](int16_t& t) {
        t = seis::clamp16(seis::trunc32(static_cast<float>(t) * ctx.spms));
    };
    convert(mute_taper);
    for (auto& card : mute_endtime)
        for (auto& t : card) convert(t);
    if (starts)
        for (auto& card : *starts)
            for (auto& t : card) convert(t);
}

int Mute::mutetime(const ProcTrace& t, const MuteTimes& usrtime) const {
    // The result has the unit of the table: milliseconds before times_to_samples, a sample index
    // after it.
    return mute_time(record_of(t), trace_of(t), muterec, mutetra, usrtime);
}

void Mute::taper_line() const {
    // Correct as milliseconds only before times_to_samples has converted the taper, so it belongs
    // to the listing made at construction.
    print(OUTLIST, "    %s%d ms\n", "Taper Length = ", mute_taper);
}
