/*
 * Checks that a shot card is parsed into the fields of SnCard, with defaults for those left out,
 * and that an SNSN station range is re-spaced before it is read. Each test passes one line through
 * card_of, which replaces the deck that is currently open, so the line becomes the current card. A
 * range card then goes through prepare_snsn_card before ssn_count and read_sn_card, which are told
 * by an offset which type of card they get.
 */
#include "tremo/geometry/shotutil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tremo/control/print.h"

namespace {

// Makes line the current card of a deck of its own and returns it.
Card card_of(const std::string& line) {
    std::FILE* f = std::tmpfile();
    std::fputs(line.c_str(), f);
    std::rewind(f);
    close_deck();
    open_deck(f, "test.dck");
    return read_card(false);
}

TEST(SnCard, FieldsOfAnSnCard) {
    // ssn 7 at station 101, pattern 2, offsets 30.5 and 4, repeat shot 3,
    // channels 5-6 and 5-9 omitted: 5 distinct channels.
    const Card card = card_of("SN 7 101 2 30.5 4 3 5 6 5 9\n");
    const SnCard sn = read_sn_card(card, SN_OFFSET_FIELD, 10, 12);
    EXPECT_EQ(sn.cur_ssn, 7);
    EXPECT_EQ(sn.cur_shot, 101);
    EXPECT_EQ(sn.ssn_inc, 0);
    EXPECT_EQ(sn.shot_inc, 0);
    EXPECT_EQ(sn.num_ssn, 1);
    EXPECT_EQ(sn.pn, 2);
    // Offsets come back scaled by the multiplier passed in, 10: 30.5 becomes 305.
    EXPECT_EQ(sn.ioff, 305.0f);
    EXPECT_EQ(sn.poff, 40.0f);
    EXPECT_EQ(sn.rn, 3);
    EXPECT_EQ(sn.num_omit, 5);
    ASSERT_EQ(sn.omit_trace.size(), 13u);
    for (int c = 1; c <= 12; ++c)
        EXPECT_EQ(sn.omit_trace[static_cast<size_t>(c)], c >= 5 && c <= 9) << c;
    EXPECT_EQ(num_omit_channel(card, 7, 12), 5);
}

TEST(SnCard, DefaultsOfTheOptionalFields) {
    const SnCard sn = read_sn_card(card_of("SN 1 50\n"), SN_OFFSET_FIELD, 1, 24);
    EXPECT_EQ(sn.pn, 1);
    EXPECT_EQ(sn.rn, 1);
    EXPECT_EQ(sn.ioff, 0.0f);
    EXPECT_EQ(sn.poff, 0.0f);
    EXPECT_EQ(sn.num_omit, 0);
}

TEST(SnCard, StationRangeAfterReSpacing) {
    // SSNs 1, 3, 5, 7, 9 fired at stations 101 to 105.
    card_of("SNSN <1 9 2> <101 105 1> 4\n");
    const Card card = prepare_snsn_card();
    // The brackets count as fields of their own: the name, two groups of five and the pattern make
    // 12.
    EXPECT_EQ(card.size(), 12);
    EXPECT_EQ(ssn_count(card, SNSN_OFFSET_FIELD), 5);
    const SnCard sn = read_sn_card(card, SNSN_OFFSET_FIELD, 1, 0);
    EXPECT_EQ(sn.cur_ssn, 1);
    EXPECT_EQ(sn.ssn_inc, 2);
    EXPECT_EQ(sn.cur_shot, 101);
    EXPECT_EQ(sn.shot_inc, 1);
    EXPECT_EQ(sn.num_ssn, 5);
    EXPECT_EQ(sn.pn, 4);
    EXPECT_TRUE(sn.omit_trace.empty());
}

}  // namespace
