// Card checks of *SORT, its PTRN, PN, SHOT, SN, SNSN and TABL cards, and of
// the multiplier: each bad deck ends the run with its message.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/geometry_model.h"

namespace {

using namespace geomtest;

// name becomes the gtest case name, so it has to be unique and hold only letters, digits and
// underscores.
struct CardCase {
    const char* name;
    std::string cards;    // everything after *INPF up to *OUTF
    std::string message;  // expected on the screen
    // gtest finds this by argument-dependent lookup and prints the short name where it would
    // otherwise dump the struct's bytes.
    friend void PrintTo(const CardCase& c, std::ostream* os) { *os << c.name; }
};

// cards must end in a newline, or its last card would run into *OUTF.
std::string deck(const std::string& cards) {
    return ">>START\n*INPF in.dat\n" + cards + "*OUTF out.dat\n>>END\n";
}

// Four channels at stations -4 to -1 from a shot at 0, the triple being start, count and step. A
// CDP number is the sum of shot and receiver station, so the case with a shot at 32000 reaches
// 32000 + 31996 = 63996 on channel 1, too large for 16 bits.
const std::string kPattern = "PTRN 10 4\nPN 1 0 -4 4 1\n";

class SortCardErrors : public ::testing::TestWithParam<CardCase>, public DeckRun {};

// One case per bad deck. The run has to end with status 1 and the case's own message, and must not
// report a source-code error, since the mistake lies in the cards.
TEST_P(SortCardErrors, EndTheRun) {
    // Three records of four channels, matching the PTRN 10 4 of kPattern, so a case built on it
    // fails on its card and not on the shape of the input.
    input(testsupport::raw_records({101, 102, 103}, 4, 4, 1000, tagged));
    testsupport::RunResult r = run(deck(GetParam().cards));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(printed(GetParam().message)) << r.out;
    EXPECT_TRUE(printed("ABORT PROCESSING"));
    EXPECT_FALSE(printed("Source-code error")) << r.out;
}

// A complete opening up to SHOT, to which the shot cases append their cards. It is built from
// kPattern at start-up and must stay below it, since constants in one file are initialised in
// order of definition.
const std::string S = "*SORT\n" + kPattern + "SHOT\n";

// SNSN groups hold first, last and step, and both must give the same count: <101 121 2> makes 11
// SSNs and <1000 1022 2> makes 12 shots, so they do not match, while <101 104 2> steps past 104.
// The multiplier is the factor that makes fractional fields whole: 20000.5 takes 2 and gives
// 40001, 16383.75 takes 4 and gives 65535, both above 32767. A key of 32767 is refused in
// increasing order, and -32767 in decreasing order, where keys are negated.
INSTANTIATE_TEST_SUITE_P(
    Sort, SortCardErrors,
    ::testing::Values(
        CardCase{"too_many", "*SORT 12 0 1 1 1 9\n" + kPattern + "SHOT\nSN 101 1000\n",
                 "*SORT 12 0 1 1 1 9\n         *SORT: Too many parameters\a\n"},
        CardCase{"record_word", "*SORT 13\n", "Invalid record code @Field# 1"},
        CardCase{"trace_word", "*SORT 12 15\n", "Invalid record code @Field# 2"},
        CardCase{"record_direction", "*SORT 12 8 0\n", "*SORT: Field# 3 is invalid"},
        CardCase{"trace_direction", "*SORT 12 8 1 2\n", "*SORT: Field# 4 is invalid"},
        CardCase{"divider_zero", "*SORT 12 0 1 1 0\n",
                 "*SORT: Record divider (Field# 5) must be positive"},
        CardCase{"missing_ptrn", "*SORT\nPN 1 0 -4 4 1\n", "Missing Ptrn-card"},
        CardCase{"ptrn_too_many", "*SORT\nPTRN 10 4 1 1\n", "PTRN: Too many parameters"},
        CardCase{"ptrn_no_field", "*SORT\nPTRN\n", "PTRN: Require Field# 1"},
        CardCase{"ptrn_channels", "*SORT\nPTRN 10 0\n", "Invalid recording channels at Field# 2"},
        CardCase{"missing_pn", "*SORT\nPTRN 10 4\nSHOT\n", "Missing PN-card"},
        CardCase{"pn_short", "*SORT\nPTRN 10 4\nPN 1 0 -4 4\n", "PN: Need more parameters"},
        CardCase{"pn_triples", "*SORT\nPTRN 10 4\nPN 1 0 -4 4 1 7\n",
                 "PN: Wrong number of parameters"},
        CardCase{"pn_25_of_24", "*SORT\nPTRN 10\nPN 1 0 -23 24 1 5 1 1\n",
                 "PN: Defined channels exceed 24"},
        CardCase{"pn_23_of_24", "*SORT\nPTRN 10\nPN 1 0 -23 23 1\n",
                 "PN: 23 channels have been defined, but 24 channels are required"},
        CardCase{"pn_repeated", "*SORT\nPTRN 10 4\nPN 1 0 -4 4 1\nPN 1 0 -4 4 1\n",
                 "PN: Repeated pattern number (Field# 1)"},
        CardCase{"bad_data_card", "*SORT\nPTRN 10 4\nVELF 1 2\n",
                 "Invalid data card for *SORT procedure"},
        CardCase{"missing_shot", "*SORT\n" + kPattern + "SN 101 1000\n", "Missing SHOT-card"},
        CardCase{"shot_fields", "*SORT\n" + kPattern + "SHOT 1\n", "SHOT: No parameters required"},
        CardCase{"no_sn", S, "Missing SN- or SNSN-card"},
        CardCase{"sn_short", S + "SN 101\n", "SN: Need more parameters"},
        CardCase{"sn_repeated", S + "SN 101 1000\nSN 101 1001\n",
                 "SN: SSN (Field# 1) must increase"},
        CardCase{"sn_pattern", S + "SN 101 1000 3\n",
                 "Pattern # 3 has not been defined in PN-card"},
        CardCase{"omit_odd", S + "SN 103 1002 1 0 0 1 5\n", "Wrong number of parameters"},
        CardCase{"omit_above", S + "SN 103 1002 1 0 0 1 2 5\n",
                 "Omitted channel (Field# 8) > total_channel (4)"},
        CardCase{"omit_order", S + "SN 103 1002 1 0 0 1 3 2\n",
                 "First (Field# 7) > Last (Field# 8) omitted channel"},
        CardCase{"omit_zero", S + "SN 103 1002 1 0 0 1 0 2\n", "Omitted channel (Field# 7) < 1"},
        CardCase{"snsn_open", S + "SNSN 101 102 1> <1000 1001 1>\n",
                 "SNSN: Field# 1a must be \"<\""},
        CardCase{"snsn_close", S + "SNSN <101 102 1 <1000 1001 1>\n",
                 "SNSN: Field# 1e must be \">\""},
        CardCase{"snsn_open2", S + "SNSN <101 102 1> 1000 1001 1>\n",
                 "SNSN: Field# 2a must be \"<\""},
        CardCase{"snsn_close2", S + "SNSN <101 102 1> <1000 1001 1\n",
                 "SNSN: Field# 2e must be \">\""},
        CardCase{"snsn_ssn", S + "SNSN <102 101 1> <1000 1001 1>\n",
                 "SNSN: Wrong SSN at Field# 1b or 1c"},
        CardCase{"snsn_step", S + "SNSN <101 103 0> <1000 1001 1>\n",
                 "SNSN: Field# 1d must be positive"},
        CardCase{"snsn_match", S + "SNSN <101 104 2> <1000 1001 1>\n",
                 "SNSN: Field# 1b, 1c, and 1d do not match"},
        CardCase{"snsn_shots", S + "SNSN <101 121 2> <1000 1022 2>\n",
                 "SNSN: Field# 1 (SSNs) and 2 (Shots) do not match"},
        CardCase{"snsn_increase", S + "SN 105 1000\nSNSN <105 107 1> <1001 1003 1>\n",
                 "SNSN: SSN (Field# 1b) must increase"},
        CardCase{"snsn_too_long",
                 S + "SNSN <101 102 1> <1000 1001 1> 1 0 0 1" + std::string(209, ' ') + "1 1\n",
                 "Station-range card too long after re-spacing ( > 254 characters)"},
        CardCase{"tabl_fields", S + "SN 101 1000\nTABL 1 1 1\n", "TABL: Too many parameters"},
        CardCase{"after_sn", S + "SN 101 1000\nPN 2 0 -4 4 1\n", "Invalid *Sort-data card"},
        CardCase{"after_tabl", S + "SN 101 1000\nTABL\nSN 102 1000\n",
                 "Invalid card found @card:read_next_defcard"},
        CardCase{"mult_digits", "*SORT\nPTRN 0.123456789 4\nPN 1 0 -4 4 1\n",
                 "Multiplier (1000000000) > MAX_INT (32767)"},
        CardCase{"mult_max", "*SORT\nPTRN 0.00001 4\nPN 1 0 -4 4 1\n",
                 "Multiplier (100000) > MAX_INT (32767)"},
        CardCase{"mult_product", "*SORT\nPTRN 20000.5 4\nPN 1 0 -4 4 1\n",
                 "Multiplier*Number (40001) > MAX_INT (32767)"},
        CardCase{"mult_negative", "*SORT\nPTRN -20000.5 4\nPN 1 0 -4 4 1\n",
                 "Multiplier*Number (-40001) < MIN_INT (-32768)"},
        CardCase{"mult_offset", S + "SN 101 1000 1 16383.75\n",
                 "Multiplier*Number (65535) > MAX_INT (32767)"},
        CardCase{"record_key_tail", "*SORT 92\n" + kPattern + "SHOT\nSN 32767 1000\n",
                 "Record key 32767 (word# 92) of SSN 32767 channel 1 cannot be sorted"},
        CardCase{"record_key_negated", "*SORT 92 0 -1\n" + kPattern + "SHOT\nSN -32767 1000\n",
                 "Record key -32767 (word# 92) of SSN -32767 channel 1 cannot be sorted"},
        CardCase{"cdp_range", S + "SN 101 32000\n",
                 "CDP number (63996) of SSN 101 channel 1 is out of the 16-bit range"},
        CardCase{"offset_range", "*SORT\nPTRN 3000 4\nPN 1 0 -20 4 1\nSHOT\nSN 101 1000\n",
                 "Offset (60000) of SSN 101 channel 1 > MAX_INT (32767)"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Unlike the cases above this deck must run, so it uses DeckRun directly in a plain test. The
// field -4000.5 takes the multiplier 2 and becomes -8001, inside the 16-bit range.
TEST(SortChecks, MultiplierOfANegativeFieldWithinRange) {
    DeckRun r;
    r.input(testsupport::raw_records({101}, 4, 4, 1000, tagged));
    ASSERT_EQ(r.run(deck(S + "SN 101 1000 1 -4000.5\n")).status, 0) << r.last.out;
    auto out = r.output();
    ASSERT_EQ(out.size(), 4u);
    // Channel 4 at station 999: |1 * 10 * 2 - 8001| = 7981.
    EXPECT_EQ(seis::word(out[3].header, 19), 7981);
    EXPECT_EQ(seis::word(out[3].header, 35), 2);
}

}  // namespace
