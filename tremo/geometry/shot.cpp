#include "tremo/geometry/shot.h"

#include <algorithm>
#include <cmath>

#include "common/convert.h"
#include "tremo/control/card.h"
#include "tremo/control/mult.h"
#include "tremo/control/print.h"
#include "tremo/geometry/shotutil.h"

namespace {

int offset_field(sortcardtype card) { return card == SN ? SN_OFFSET_FIELD : SNSN_OFFSET_FIELD; }

bool fits16(long v) { return v >= -32768 && v <= 32767; }

}  // namespace

int Shot::rn_field(sortcardtype card) { return offset_field(card) + 2; }

Shot::Shot(def_cardtype card) : Ptrn(card) {
    print(DEBUG, "Shot ");
    find_total_repeatshot();
    assign_cur_repeatshot(total_repeatshot);
    total_trace.assign(static_cast<size_t>(total_repeatshot), 0);
    find_total_trace();
    shot_allocate();
    sn_index = 0;
    input_order = 0;
    read_sn();
    if (trace_code != -1 || trace_direction == -1)
        for (auto& t : sort_tbl) t->secondary_sort(trace_direction);
    for (size_t i = 0; i < sort_tbl.size(); ++i) {
        firstssn = std::min(firstssn, word92[i][2]);
        lastssn = std::max(lastssn, word92[i][static_cast<size_t>(sort_tbl[i]->lastindex)]);
    }
}

Shot::~Shot() { print(DEBUG, "~Shot "); }

void Shot::find_total_repeatshot() {
    total_repeatshot = 0;
    total_ssn = 0;
    sn_linecount = 0;
    minrece = firstssn = 32767;
    maxrece = lastssn = -32768;
    set_cardfile_position(GET);
    if (next_sort_datacard(false) != SHOT) fatal(CARD_ERROR, "Missing SHOT-card");
    if (num_cardword > 1) fatal(CARD_ERROR, "SHOT: No parameters required");
    int previous = -32768;
    for (;;) {
        sortcardtype c = next_sort_datacard(false);
        if (c != SN && c != SNSN) break;
        int k;
        if (c == SN) {
            if (num_cardword < 3) fatal(CARD_ERROR, "SN: Need more parameters");
            if (int_cardword(1) <= previous) fatal(CARD_ERROR, "SN: SSN (Field# 1) must increase");
            previous = int_cardword(1);
            k = 3;
        } else {
            prepare_snsn_card();
            if (int_cardword(2) <= previous) fatal(CARD_ERROR, "SNSN: SSN (Field# 1b) must increase");
            previous = int_cardword(3);
            k = 11;
        }
        check_ptrn_number(has_field(k) ? int_cardword(k) : 1);
        const int16_t r = has_field(k + 3) ? int_cardword(k + 3) : static_cast<int16_t>(1);
        if (std::find(repeatshot_number.begin(), repeatshot_number.end(), r) == repeatshot_number.end())
            repeatshot_number.push_back(r);
        ++sn_linecount;
    }
    if (sn_linecount == 0) fatal(CARD_ERROR, "Missing SN- or SNSN-card");
    total_repeatshot = static_cast<int16_t>(repeatshot_number.size());
    set_cardfile_position(SET);
}

void Shot::find_total_trace() {
    std::vector<long> count(static_cast<size_t>(total_repeatshot), 0);
    long ssns = 0;
    set_cardfile_position(GET);
    next_sort_datacard(false);  // SHOT
    for (int i = 0; i < sn_linecount; ++i) {
        sortcardtype c = next_sort_datacard(false);
        if (c != SN && c != SNSN) fatal(CODE_ERROR, "find_total_trace: cannot find SN/SNSN-card");
        if (c == SNSN) make_snsn_cardline();
        ssns += ssn_count(offset_field(c));
        const long good = num_goodtrace(offset_field(c));
        const int f = rn_field(c);
        const int r = has_field(f) ? int_cardword(f) : 1;
        long& n = count[static_cast<size_t>(find_repeatshot_index(r))];
        n += good;
        if (n > SortTable::MAX_TRACES)
            fatal(CARD_ERROR, "Repeat shot #%d: more than %d traces to sort", r, SortTable::MAX_TRACES);
        if (ssns > 32767) fatal(CARD_ERROR, "More than %d SSNs", 32767);
    }
    set_cardfile_position(SET);
    total_ssn = static_cast<int16_t>(ssns);
    for (size_t i = 0; i < count.size(); ++i) total_trace[i] = static_cast<int32_t>(count[i]);
}

int Shot::num_goodtrace(int b) {
    if (has_field(b)) {
        hormult = multiplier(cword[b]);
        if (hormult == 0) fatal(CARD_ERROR, "Cannot find 16-bit multiplier for in-line offset");
        if (has_field(b + 1)) {
            hormult = multiplier(cword[b + 1]);
            if (hormult == 0) fatal(CARD_ERROR, "Cannot find 16-bit multiplier for perpendicular offset");
        }
    }
    int omitted = 0;
    if (has_field(b + 3)) {
        if ((num_cardword - b - 3) % 2 != 0) fatal(CARD_ERROR, "Wrong number of parameters");
        omitted = num_omit_channel(b + 3, total_channel);
    }
    return ssn_count(b) * (total_channel - omitted);
}

void Shot::shot_allocate() {
    const size_t n = static_cast<size_t>(total_repeatshot);
    sort_tbl.clear();
    word8.assign(n, {});
    word92.assign(n, {});
    word87.assign(n, {});
    for (size_t i = 0; i < n; ++i) {
        sort_tbl.push_back(std::make_unique<SortTable>(static_cast<unsigned>(total_trace[i])));
        const size_t size = static_cast<size_t>(total_trace[i]) + 2;
        word8[i].assign(size, 0);
        word92[i].assign(size, 0);
        word87[i].assign(size, 0);
    }
    ssn_list.assign(static_cast<size_t>(total_ssn), 0);
    cardfilepos.assign(static_cast<size_t>(total_ssn), 0);
}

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

void Shot::read_sn() {
    next_sort_datacard(true);  // SHOT
    omit_trace.assign(static_cast<size_t>(total_channel) + 1, false);
    for (int i = 0; i < sn_linecount; ++i) {
        sortcardtype c = next_sort_datacard(true);
        card_text[get_cardfile_position()] = charbuffer;
        if (c == SNSN) make_snsn_cardline();
        assign_sn(hormult, offset_field(c), total_channel);
        build_sort_table(find_ptrn_index(pn), find_repeatshot_index(rn));
    }
    omit_trace.clear();
}

void Shot::build_sort_table(int pn_index, int rn_index) {
    const size_t pi = static_cast<size_t>(pn_index), ri = static_cast<size_t>(rn_index);
    SortTable& tbl = *sort_tbl[ri];
    for (int i = 0; i < num_ssn; ++i) {
        if (sn_index >= total_ssn)
            fatal(CODE_ERROR, "sort_table: sn_index (%d) >= total_ssn (%d)", sn_index, total_ssn);
        ssn_list[static_cast<size_t>(sn_index)] = cur_ssn;
        cardfilepos[static_cast<size_t>(sn_index)] = get_cardfile_position();
        ++sn_index;
        for (int c = 1; c <= total_channel; ++c) {
            if (omit_trace[static_cast<size_t>(c)]) continue;
            const long r = static_cast<long>(cur_shot) + rece_ptrn[pi][static_cast<size_t>(c - 1)] -
                           shot_ptrn[pi];
            const long u = (r + cur_shot) / record_divider;  // the record key of a CDP sort
            const long cdp = u * record_divider;
            if (!fits16(r))
                fatal(CARD_ERROR, "Receiver station (%ld) of SSN %d channel %d is out of the 16-bit range",
                      r, cur_ssn, c);
            if (!fits16(cdp))
                fatal(CARD_ERROR, "CDP number (%ld) of SSN %d channel %d is out of the 16-bit range",
                      cdp, cur_ssn, c);
            minrece = std::min<int16_t>(minrece, static_cast<int16_t>(r));
            maxrece = std::max<int16_t>(maxrece, static_cast<int16_t>(r));
            const int v = find_offset(static_cast<int>(r));
            if (v > 32767)
                fatal(CARD_ERROR, "Offset (%d) of SSN %d channel %d > MAX_INT (%d)", v, cur_ssn, c,
                      32767);
            auto key = [&](int code) -> long {
                switch (code + 1) {
                    case 8: return c;
                    case 12: return u;
                    case 19: return v;
                    case 86: return r;
                    case 87: return cur_shot;
                    case 92: return cur_ssn;
                    default: return input_order++;
                }
            };
            const long record = key(record_code);
            const long trc = key(trace_code);
            if (!record_key_fits(record, record_direction))
                fatal(CARD_ERROR,
                      "Record key %ld (word# %d) of SSN %d channel %d cannot be sorted "
                      "(keys lie from %d to %d, from %d to %d in decreasing order)",
                      record, record_code + 1, cur_ssn, c, -32768, 32766, -32766, 32767);
            const int e = tbl.primary_sort(record_direction == -1 ? -record : record,
                                           static_cast<int>(trc));
            word92[ri][static_cast<size_t>(e)] = cur_ssn;
            word8[ri][static_cast<size_t>(e)] = static_cast<int16_t>(c);
            word87[ri][static_cast<size_t>(e)] = cur_shot;
        }
        cur_shot = static_cast<int16_t>(cur_shot + shot_inc);
        cur_ssn = static_cast<int16_t>(cur_ssn + ssn_inc);
    }
}

int Shot::find_offset(int rece) const {
    const float spacing = geophone_spacing * static_cast<float>(hormult);
    float x = static_cast<float>(cur_shot - rece) * spacing + ioff;
    if (x < 0) x = -x;
    if (poff != 0) x = std::sqrt(x * x + poff * poff);
    return seis::trunc32(x);
}

int Shot::find_repeatshot_index(int r) const {
    for (size_t i = 0; i < repeatshot_number.size(); ++i)
        if (repeatshot_number[i] == r) return static_cast<int>(i);
    fatal(CODE_ERROR, "find_repeatshot_index: cannot find repeatshot #%d", r);
}

// SSNs increase along the deck, so ssn_list is sorted.
long Shot::find_cardfilepos(int w92) const {
    auto it = std::lower_bound(ssn_list.begin(), ssn_list.end(), w92);
    if (it != ssn_list.end() && *it == w92) return cardfilepos[static_cast<size_t>(it - ssn_list.begin())];
    fatal(CODE_ERROR, "find_cardfilepos: Cannot find w92(%d)", w92);
}
