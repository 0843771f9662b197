/*
 * Turns the SHOT, SN and SNSN cards into one sort table per repeat shot, in three passes over the
 * same cards. The first checks the cards and collects the repeat shot numbers, the second counts
 * traces and SSNs so that storage can be sized, and the third fills the tables. word8, word92 and
 * word87 share the entry numbers of their sort table, while ssn_list and cardfilepos run in
 * parallel, leading from an SSN back to its card. Each pass relies on results of the one before,
 * so their order in the constructor is fixed.
 */
#include "tremo/geometry/shot.h"

#include <algorithm>
#include <cmath>

#include "common/convert.h"
#include "tremo/control/card.h"
#include "tremo/control/mult.h"
#include "tremo/control/print.h"
#include "tremo/geometry/shotutil.h"

namespace {

// The field number returned also tells ssn_count and read_sn_card which kind of card they are
// given.
int offset_field(sortcardtype card) {
    return card == SN ? SN_OFFSET_FIELD : SNSN_OFFSET_FIELD;
}

// Takes a long so that a station or CDP sum can be tested before it is narrowed to 16 bits.
bool fits16(long v) {
    return v >= -32768 && v <= 32767;
}

}  // namespace

int Shot::rn_field(sortcardtype card) {
    return offset_field(card) + 2;
}

Shot::Shot(def_cardtype card, RunContext& ctx) : Ptrn(card) {
    print(DEBUG, "Shot ");
    const DataCardCount counted = find_total_repeatshot();
    ctx.assign_cur_repeatshot(total_repeatshot);
    // find_total_trace writes into total_trace by index, so it needs its full size first.
    total_trace.assign(static_cast<size_t>(total_repeatshot), 0);
    find_total_trace();
    shot_allocate();
    sn_index = 0;
    input_order = 0;
    read_sn(counted);
    // Without a trace word the trace key is the running input_order, so an increasing trace sort
    // needs no second step; a decreasing one still does.
    if (trace_code != -1 || trace_direction == -1)
        for (auto& t : sort_tbl) t->secondary_sort(trace_direction);
    for (size_t i = 0; i < sort_tbl.size(); ++i) {
        // Entries 0 and 1 are sentinels, so entry 2 is the first trace. SSNs increase along the
        // deck, so the first and last entries give each table's lowest and highest SSN.
        firstssn = std::min(firstssn, word92[i][2]);
        lastssn = std::max(lastssn, word92[i][static_cast<size_t>(sort_tbl[i]->lastindex)]);
    }
}

Shot::~Shot() {
    print(DEBUG, "~Shot ");
}

// First silent pass: the SHOT card, then the SN and SNSN cards, checked; the
// repeat shots they name, in the order met.
DataCardCount Shot::find_total_repeatshot() {
    total_repeatshot = 0;
    total_ssn = 0;
    sn_linecount = 0;
    // The minima start at the top of the 16-bit range and the maxima at the bottom, so the first
    // value met replaces both.
    minrece = firstssn = 32767;
    maxrece = lastssn = -32768;
    bool first = true;
    int previous = -32768;
    auto check = [&](const Card& read) {
        const sortcardtype c = define_sort_datacard(read);
        if (first) {
            first = false;
            if (c != SHOT) fatal(CARD_ERROR, "Missing SHOT-card");
            if (read.size() > 1) fatal(CARD_ERROR, "SHOT: No parameters required");
            return true;
        }
        if (c != SN && c != SNSN) return false;
        Card card = read;
        int k;
        if (c == SN) {
            if (card.size() < 3) fatal(CARD_ERROR, "SN: Need more parameters");
            if (card.int_word(1) <= previous) fatal(CARD_ERROR, "SN: SSN (Field# 1) must increase");
            previous = card.int_word(1);
            // k is the field of the pattern number, and the repeat shot number stands three fields
            // further: 6 for SN, 14 for SNSN.
            k = 3;
        } else {
            card = prepare_snsn_card();
            if (card.int_word(2) <= previous)
                fatal(CARD_ERROR, "SNSN: SSN (Field# 1b) must increase");
            // A range is compared by its first SSN but remembered by its last: after SSNs 10 to 20
            // the next card must start above 20.
            previous = card.int_word(3);
            k = 11;
        }
        check_ptrn_number(card.has(k) ? card.int_word(k) : 1);
        const int16_t r = card.has(k + 3) ? card.int_word(k + 3) : static_cast<int16_t>(1);
        // A number is entered once, when first met. Its place in this list is the index used for
        // the sort tables, the word arrays and total_trace.
        if (std::find(repeatshot_number.begin(), repeatshot_number.end(), r) ==
            repeatshot_number.end())
            repeatshot_number.push_back(r);
        ++sn_linecount;
        return true;
    };
    const DataCardCount counted = count_data_cards(check, [&](int cards) {
        if (cards == 0) fatal(CARD_ERROR, "Missing SHOT-card");
        if (sn_linecount == 0) fatal(CARD_ERROR, "Missing SN- or SNSN-card");
    });
    total_repeatshot = static_cast<int16_t>(repeatshot_number.size());
    return counted;
}

// Second silent pass: the traces of each repeat shot and the SSNs.
void Shot::find_total_trace() {
    std::vector<long> count(static_cast<size_t>(total_repeatshot), 0);
    long ssns = 0;
    int cards = 0;
    count_data_cards([&](const Card& read) {
        if (cards++ == 0) return true;  // SHOT
        // The pass ends by the line count of the first pass: with 3 SN lines, cards 2 to 4 are
        // taken and the fifth ends it.
        if (cards > sn_linecount + 1) return false;
        const sortcardtype c = define_sort_datacard(read);
        if (c != SN && c != SNSN) fatal(CODE_ERROR, "find_total_trace: cannot find SN/SNSN-card");
        // The card has been read from the deck anew, so an SNSN line must be re-spaced again
        // before its field numbers hold.
        if (c == SNSN) make_snsn_cardline();
        const Card card = current_card();
        ssns += ssn_count(card, offset_field(c));
        const long good = num_goodtrace(card, offset_field(c));
        const int f = rn_field(c);
        const int r = card.has(f) ? card.int_word(f) : 1;
        // The total is kept as a long and checked after each card, before it is narrowed to the
        // 32-bit total_trace.
        long& n = count[static_cast<size_t>(find_repeatshot_index(r))];
        n += good;
        if (n > SortTable::MAX_TRACES)
            fatal(CARD_ERROR, "Repeat shot #%d: more than %d traces to sort", r,
                  SortTable::MAX_TRACES);
        if (ssns > 32767) fatal(CARD_ERROR, "More than %d SSNs", 32767);
        return true;
    });
    total_ssn = static_cast<int16_t>(ssns);
    for (size_t i = 0; i < count.size(); ++i) total_trace[i] = static_cast<int32_t>(count[i]);
}

// Returns the SSNs of the card times its live channels: 5 SSNs on 24 channels with 4 omitted give
// 100 traces. It also updates hormult from the offset fields; the value left after the last card
// is the one read_sn and assign_header apply to every card, so this pass must finish before
// read_sn starts.
int Shot::num_goodtrace(const Card& card, int b) {
    if (card.has(b)) {
        hormult = field_multiplier.multiplier(card.words[static_cast<size_t>(b)].c_str());
        if (hormult == 0) fatal(CARD_ERROR, "Cannot find 16-bit multiplier for in-line offset");
        if (card.has(b + 1)) {
            hormult = field_multiplier.multiplier(card.words[static_cast<size_t>(b) + 1].c_str());
            if (hormult == 0)
                fatal(CARD_ERROR, "Cannot find 16-bit multiplier for perpendicular offset");
        }
    }
    int omitted = 0;
    if (card.has(b + 3)) {
        // What follows the repeat shot number must be complete first-last pairs, so an odd count
        // of fields is refused.
        if ((card.size() - b - 3) % 2 != 0) fatal(CARD_ERROR, "Wrong number of parameters");
        omitted = num_omit_channel(card, b + 3, total_channel);
    }
    return ssn_count(card, b) * (total_channel - omitted);
}

void Shot::shot_allocate() {
    const size_t n = static_cast<size_t>(total_repeatshot);
    sort_tbl.clear();
    word8.assign(n, {});
    word92.assign(n, {});
    word87.assign(n, {});
    for (size_t i = 0; i < n; ++i) {
        sort_tbl.push_back(std::make_unique<SortTable>(static_cast<unsigned>(total_trace[i])));
        // Two more than the traces, for the sentinel entries, so an entry number of the sort table
        // indexes these arrays directly.
        const size_t size = static_cast<size_t>(total_trace[i]) + 2;
        word8[i].assign(size, 0);
        word92[i].assign(size, 0);
        word87[i].assign(size, 0);
    }
    ssn_list.assign(static_cast<size_t>(total_ssn), 0);
    cardfilepos.assign(static_cast<size_t>(total_ssn), 0);
}

// After this no header can be assigned, since the card texts and SSN positions are gone.
// Sort::postproc therefore calls it only after the last repeat shot.
void Shot::shot_deallocate() {
    sort_tbl.clear();
    word8.clear();
    word92.clear();
    word87.clear();
    ssn_list.clear();
    cardfilepos.clear();
    card_text.clear();
    total_trace.clear();
}

// Listed pass: the SHOT card, then each SN or SNSN card into the sort tables.
void Shot::read_sn(const DataCardCount& counted) {
    list_data_cards(counted, [this](const Card& read) {
        const sortcardtype c = define_sort_datacard(read);
        if (c == SHOT) return;
        // The line is kept as read, before re-spacing; assign_header re-spaces an SNSN line itself
        // after recalling it.
        card_text[read.position] = read.line;
        Card card = read;
        if (c == SNSN) {
            make_snsn_cardline();
            card = current_card();
        }
        SnCard sn = read_sn_card(card, offset_field(c), hormult, total_channel);
        build_sort_table(sn, card.position, find_ptrn_index(sn.pn), find_repeatshot_index(sn.rn));
    });
}

void Shot::build_sort_table(SnCard& sn, long position, int pn_index, int rn_index) {
    const size_t pi = static_cast<size_t>(pn_index), ri = static_cast<size_t>(rn_index);
    SortTable& tbl = *sort_tbl[ri];
    for (int i = 0; i < sn.num_ssn; ++i) {
        if (sn_index >= total_ssn)
            fatal(CODE_ERROR, "sort_table: sn_index (%d) >= total_ssn (%d)", sn_index, total_ssn);
        // The SSN is listed before its channels are looked at, so it takes a place even if all of
        // them are omitted, in step with the count in total_ssn.
        ssn_list[static_cast<size_t>(sn_index)] = sn.cur_ssn;
        cardfilepos[static_cast<size_t>(sn_index)] = position;
        ++sn_index;
        for (int c = 1; c <= total_channel; ++c) {
            if (sn.omit_trace[static_cast<size_t>(c)]) continue;
            // The pattern is shifted so that its shot station falls on the real one. With shot 50,
            // pattern shot 10 and pattern receiver 13, r is 53; with divider 2, u is 103 / 2 = 51
            // and the CDP is 102.
            const long r = static_cast<long>(sn.cur_shot) +
                           rece_ptrn[pi][static_cast<size_t>(c - 1)] - shot_ptrn[pi];
            const long u = (r + sn.cur_shot) / record_divider;  // the record key of a CDP sort
            const long cdp = u * record_divider;
            if (!fits16(r))
                fatal(CARD_ERROR,
                      "Receiver station (%ld) of SSN %d channel %d is out of the 16-bit range", r,
                      sn.cur_ssn, c);
            if (!fits16(cdp))
                fatal(CARD_ERROR,
                      "CDP number (%ld) of SSN %d channel %d is out of the 16-bit range", cdp,
                      sn.cur_ssn, c);
            minrece = std::min<int16_t>(minrece, static_cast<int16_t>(r));
            maxrece = std::max<int16_t>(maxrece, static_cast<int16_t>(r));
            const int v = find_offset(sn, static_cast<int>(r));
            if (v > 32767)
                fatal(CARD_ERROR, "Offset (%d) of SSN %d channel %d > MAX_INT (%d)", v, sn.cur_ssn,
                      c, 32767);
            // Gives the sort key for a word number less 1. A word not listed here, or code -1 for
            // none, takes the next input_order, which keeps traces in deck order.
            auto key = [&](int code) -> long {
                switch (code + 1) {
                    case 8:
                        return c;
                    case 12:
                        return u;
                    case 19:
                        return v;
                    case 86:
                        return r;
                    case 87:
                        return sn.cur_shot;
                    case 92:
                        return sn.cur_ssn;
                    default:
                        return input_order++;
                }
            };
            const long record = key(record_code);
            const long trc = key(trace_code);
            // The key is tested before its sign is changed. A decreasing sort stores the negated
            // key, so its limits are mirrored: -32766 is stored as 32766, whereas -32768 negated
            // would not fit in 16 bits.
            if (!record_key_fits(record, record_direction))
                fatal(CARD_ERROR,
                      "Record key %ld (word# %d) of SSN %d channel %d cannot be sorted "
                      "(keys lie from %d to %d, from %d to %d in decreasing order)",
                      record, record_code + 1, sn.cur_ssn, c, -32768, 32766, -32766, 32767);
            const int e = tbl.primary_sort(
                static_cast<int>(record_direction == -1 ? -record : record), static_cast<int>(trc));
            word92[ri][static_cast<size_t>(e)] = sn.cur_ssn;
            word8[ri][static_cast<size_t>(e)] = static_cast<int16_t>(c);
            word87[ri][static_cast<size_t>(e)] = sn.cur_shot;
        }
        // Stepping waits until all channels are done, because they share one shot; assign_header
        // repeats the same arithmetic from the card.
        sn.cur_shot = static_cast<int16_t>(sn.cur_shot + sn.shot_inc);
        sn.cur_ssn = static_cast<int16_t>(sn.cur_ssn + sn.ssn_inc);
    }
}

int Shot::find_offset(const SnCard& sn, int rece) const {
    const float spacing = geophone_spacing * static_cast<float>(hormult);
    // Both terms carry hormult already, since read_sn_card scaled ioff. With spacing 25, hormult
    // 10, shot 50, receiver 53 and no ioff, x is -750 and the offset 750.
    float x = static_cast<float>(sn.cur_shot - rece) * spacing + sn.ioff;
    if (x < 0) x = -x;
    // The perpendicular offset is the other leg of a right triangle: 300 and 400 give 500. The
    // fraction is then cut off, not rounded.
    if (sn.poff != 0) x = std::sqrt(x * x + sn.poff * sn.poff);
    return seis::trunc32(x);
}

int Shot::find_repeatshot_index(int r) const {
    for (size_t i = 0; i < repeatshot_number.size(); ++i)
        if (repeatshot_number[i] == r) return static_cast<int>(i);
    // The first pass listed every repeat shot number of the deck, so a miss is a program error,
    // not a card error.
    fatal(CODE_ERROR, "find_repeatshot_index: cannot find repeatshot #%d", r);
}

// SSNs increase along the deck, so ssn_list is sorted.
long Shot::find_cardfilepos(int w92) const {
    auto it = std::lower_bound(ssn_list.begin(), ssn_list.end(), w92);
    // lower_bound stops at the next larger SSN when there is no match, such as at 20 when 15 is
    // sought between 10 and 20, so equality is tested too.
    if (it != ssn_list.end() && *it == w92)
        return cardfilepos[static_cast<size_t>(it - ssn_list.begin())];
    fatal(CODE_ERROR, "find_cardfilepos: Cannot find w92(%d)", w92);
}
