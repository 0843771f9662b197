#include "tremo/geometry/shotutil.h"

#include <cstring>

#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/geometry/ptrn.h"

int16_t cur_ssn = 0, ssn_inc = 0;
int16_t cur_shot = 0, shot_inc = 0;
int16_t num_ssn = 0;
int16_t pn = 1, rn = 1;
float ioff = 0, poff = 0;
int16_t num_omit = 0;
std::vector<bool> omit_trace;

namespace {
bool field_is(int n, const char* text) { return has_field(n) && std::strcmp(cword[n], text) == 0; }
}  // namespace

void prepare_snsn_card() {
    make_snsn_cardline();
    check_snsn();
}

void check_snsn() {
    if (!field_is(1, "<")) fatal(CARD_ERROR, "SNSN: Field# 1a must be \"<\"");
    if (!field_is(5, ">")) fatal(CARD_ERROR, "SNSN: Field# 1e must be \">\"");
    if (!field_is(6, "<")) fatal(CARD_ERROR, "SNSN: Field# 2a must be \"<\"");
    if (!field_is(10, ">")) fatal(CARD_ERROR, "SNSN: Field# 2e must be \">\"");
    if (num_cardword <= 10) fatal(CARD_ERROR, "SNSN: Need more parameters");
    const int first = int_cardword(2), last = int_cardword(3), step = int_cardword(4);
    if (first >= last) fatal(CARD_ERROR, "SNSN: Wrong SSN at Field# 1b or 1c");
    if (step <= 0) fatal(CARD_ERROR, "SNSN: Field# 1d must be positive");
    if ((last - first) % step != 0) fatal(CARD_ERROR, "SNSN: Field# 1b, 1c, and 1d do not match");
    const int n = (last - first) / step;
    if (int_cardword(8) != int_cardword(7) + n * int_cardword(9))
        fatal(CARD_ERROR, "SNSN: Field# 1 (SSNs) and 2 (Shots) do not match");
}

int ssn_count(int k) {
    if (k == SN_OFFSET_FIELD) return 1;
    return (int_cardword(3) - int_cardword(2)) / int_cardword(4) + 1;
}

void init_sn_parameter() {
    pn = 1;
    rn = 1;
    ioff = 0;
    poff = 0;
    num_omit = 0;
    omit_trace.assign(omit_trace.size(), false);
}

void assign_ssn_shot(int k) {
    if (k == SN_OFFSET_FIELD) {
        cur_ssn = int_cardword(1);
        cur_shot = int_cardword(2);
        ssn_inc = shot_inc = 0;
    } else if (k == SNSN_OFFSET_FIELD) {
        cur_ssn = int_cardword(2);
        ssn_inc = int_cardword(4);
        cur_shot = int_cardword(7);
        shot_inc = int_cardword(9);
    } else {
        fatal(CODE_ERROR, "assign_ssn_shot: wrong argument");
    }
    num_ssn = static_cast<int16_t>(ssn_count(k));
}

void assign_pn_rn(int k, int hormult, bool with_omit) {
    if (!has_field(k - 1)) return;
    pn = int_cardword(k - 1);
    if (!has_field(k)) return;
    ioff = float_cardword(k) * static_cast<float>(hormult);
    if (!has_field(k + 1)) return;
    poff = float_cardword(k + 1) * static_cast<float>(hormult);
    if (!has_field(k + 2)) return;
    rn = int_cardword(k + 2);
    if (with_omit) assign_omittrace(k + 3, static_cast<int>(omit_trace.size()) - 1);
}

void assign_omittrace(int first_field, int total_channel) {
    for (int f = first_field; f + 1 < num_cardword; f += 2) {
        const int first = int_cardword(f), last = int_cardword(f + 1);
        for (int c = first; c <= last; ++c) {
            if (c < 1 || c > total_channel) continue;
            if (!omit_trace[static_cast<size_t>(c)]) ++num_omit;
            omit_trace[static_cast<size_t>(c)] = true;
        }
    }
}

void assign_sn(int hormult, int k, int total_channel) {
    if (omit_trace.size() != static_cast<size_t>(total_channel) + 1)
        omit_trace.assign(static_cast<size_t>(total_channel) + 1, false);
    init_sn_parameter();
    assign_ssn_shot(k);
    assign_pn_rn(k, hormult, true);
}

int num_omit_channel(int first_field, int total_channel) {
    std::vector<bool> seen(static_cast<size_t>(total_channel) + 1, false);
    int count = 0;
    for (int f = first_field; f + 1 < num_cardword; f += 2) {
        const int first = int_cardword(f), last = int_cardword(f + 1);
        if (first > total_channel)
            fatal(CARD_ERROR, "Omitted channel (Field# %d) > total_channel (%d)", f, total_channel);
        if (last > total_channel)
            fatal(CARD_ERROR, "Omitted channel (Field# %d) > total_channel (%d)", f + 1, total_channel);
        if (first < 1) fatal(CARD_ERROR, "Omitted channel (Field# %d) < 1", f);
        if (last < first)
            fatal(CARD_ERROR, "First (Field# %d) > Last (Field# %d) omitted channel", f, f + 1);
        for (int c = first; c <= last; ++c) {
            if (seen[static_cast<size_t>(c)]) continue;
            if (count >= total_channel) fatal(CARD_ERROR, "Total omitted channels > %d", total_channel);
            seen[static_cast<size_t>(c)] = true;
            ++count;
        }
    }
    return count;
}
