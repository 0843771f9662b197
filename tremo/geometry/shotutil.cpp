/*
 * Checks and decodes the fields of SN and SNSN cards for the counting passes, the sort tables and
 * the output headers. An SNSN card must be re-spaced and pass check_snsn before its fields are
 * used, because ssn_count and read_sn_card take its layout and step for granted. The omitted
 * channels are likewise validated by num_omit_channel before read_sn_card marks them.
 */
#include "tremo/geometry/shotutil.h"

#include "tremo/control/print.h"

namespace {
bool field_is(const Card& card, int n, const char* text) {
    // A field beyond the end of the card counts as a mismatch and is not indexed.
    return card.has(n) && card.words[static_cast<size_t>(n)] == text;
}
}  // namespace

Card prepare_snsn_card() {
    make_snsn_cardline();
    Card card = current_card();
    check_snsn(card);
    return card;
}

void check_snsn(const Card& card) {
    if (!field_is(card, 1, "<")) fatal(CARD_ERROR, "SNSN: Field# 1a must be \"<\"");
    if (!field_is(card, 5, ">")) fatal(CARD_ERROR, "SNSN: Field# 1e must be \">\"");
    if (!field_is(card, 6, "<")) fatal(CARD_ERROR, "SNSN: Field# 2a must be \"<\"");
    if (!field_is(card, 10, ">")) fatal(CARD_ERROR, "SNSN: Field# 2e must be \">\"");
    if (card.size() <= 10) fatal(CARD_ERROR, "SNSN: Need more parameters");
    const int first = card.int_word(2), last = card.int_word(3), step = card.int_word(4);
    // Equal SSNs are refused too, so a range holds at least two.
    if (first >= last) fatal(CARD_ERROR, "SNSN: Wrong SSN at Field# 1b or 1c");
    if (step <= 0) fatal(CARD_ERROR, "SNSN: Field# 1d must be positive");
    if ((last - first) % step != 0) fatal(CARD_ERROR, "SNSN: Field# 1b, 1c, and 1d do not match");
    const int n = (last - first) / step;
    // The shots must take as many steps as the SSNs: SSNs 1 to 9 by 2 make n = 4, so shots from
    // 101 by 3 must end at 113.
    if (card.int_word(8) != card.int_word(7) + n * card.int_word(9))
        fatal(CARD_ERROR, "SNSN: Field# 1 (SSNs) and 2 (Shots) do not match");
}

int ssn_count(const Card& card, int k) {
    if (k == SN_OFFSET_FIELD) return 1;
    // Both ends count: 1 to 9 by 2 gives 8 / 2 + 1 = 5. The step is not zero here because
    // check_snsn refused that.
    return (card.int_word(3) - card.int_word(2)) / card.int_word(4) + 1;
}

SnCard read_sn_card(const Card& card, int k, int hormult, int total_channel) {
    SnCard sn;
    if (k == SN_OFFSET_FIELD) {
        sn.cur_ssn = card.int_word(1);
        sn.cur_shot = card.int_word(2);
    } else if (k == SNSN_OFFSET_FIELD) {
        sn.cur_ssn = card.int_word(2);
        sn.ssn_inc = card.int_word(4);
        sn.cur_shot = card.int_word(7);
        sn.shot_inc = card.int_word(9);
    } else {
        fatal(CODE_ERROR, "assign_ssn_shot: wrong argument");
    }
    sn.num_ssn = static_cast<int16_t>(ssn_count(card, k));
    // One slot more than the channels lets a channel number be the index; slot 0 stays unused.
    if (total_channel > 0) sn.omit_trace.assign(static_cast<size_t>(total_channel) + 1, false);
    // The fields are positional, so the first one absent ends the reading and the rest keep the
    // defaults of SnCard.
    if (!card.has(k - 1)) return sn;
    sn.pn = card.int_word(k - 1);
    if (!card.has(k)) return sn;
    sn.ioff = card.float_word(k) * static_cast<float>(hormult);
    if (!card.has(k + 1)) return sn;
    sn.poff = card.float_word(k + 1) * static_cast<float>(hormult);
    if (!card.has(k + 2)) return sn;
    sn.rn = card.int_word(k + 2);
    // assign_header passes 0, as it needs no omitted channels for a trace already selected.
    if (total_channel <= 0) return sn;
    for (int f = k + 3; f + 1 < card.size(); f += 2) {
        const int first = card.int_word(f), last = card.int_word(f + 1);
        for (int c = first; c <= last; ++c) {
            if (c < 1 || c > total_channel) continue;
            // Counted before being marked, so pairs 3 5 and 5 6 omit 4 channels, not 5.
            if (!sn.omit_trace[static_cast<size_t>(c)]) ++sn.num_omit;
            sn.omit_trace[static_cast<size_t>(c)] = true;
        }
    }
    return sn;
}

int num_omit_channel(const Card& card, int first_field, int total_channel) {
    std::vector<bool> seen(static_cast<size_t>(total_channel) + 1, false);
    int count = 0;
    for (int f = first_field; f + 1 < card.size(); f += 2) {
        const int first = card.int_word(f), last = card.int_word(f + 1);
        // The limits are tested before the loop below, which indexes seen without a check of its
        // own.
        if (first > total_channel)
            fatal(CARD_ERROR, "Omitted channel (Field# %d) > total_channel (%d)", f, total_channel);
        if (last > total_channel)
            fatal(CARD_ERROR, "Omitted channel (Field# %d) > total_channel (%d)", f + 1,
                  total_channel);
        if (first < 1) fatal(CARD_ERROR, "Omitted channel (Field# %d) < 1", f);
        if (last < first)
            fatal(CARD_ERROR, "First (Field# %d) > Last (Field# %d) omitted channel", f, f + 1);
        for (int c = first; c <= last; ++c) {
            if (seen[static_cast<size_t>(c)]) continue;
            if (count >= total_channel)
                fatal(CARD_ERROR, "Total omitted channels > %d", total_channel);
            seen[static_cast<size_t>(c)] = true;
            ++count;
        }
    }
    return count;
}
