// Kernels of *STAT: conversion of statics to samples, user-defined lookups and
// the reader of the AUTS table file.
#include "tremo/statics/stat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run.h"

namespace {

using V = std::vector<int16_t>;

TEST(StatKernel, ConversionTruncatesTowardZero) {
    EXPECT_EQ(stat_to_samples(10, 2.0f), 20);
    EXPECT_EQ(stat_to_samples(3, 0.5f), 1);
    EXPECT_EQ(stat_to_samples(-3, 0.5f), -1);
    EXPECT_EQ(stat_to_samples(7, 0.25f), 1);
    // 3000 us: spms is 0.33333334f, and 3 times it is just above 1.
    EXPECT_EQ(stat_to_samples(3, 1000.0f / 3000.0f), 1);
}

TEST(StatKernel, ElevationStaticSumsSourceAndReceiver) {
    EXPECT_EQ(elevation_static(-7, -5, 1.0f), -12);
    EXPECT_EQ(elevation_static(7, 6, 0.5f), 6);     // 13 * 0.5 = 6.5
    EXPECT_EQ(elevation_static(-7, -6, 0.5f), -6);  // toward zero
    // The sum is a 16-bit integer.
    EXPECT_EQ(elevation_static(32767, 1, 1.0f), -32768);
}

TEST(StatKernel, UserStaticsTruncateEachTermAndMissKeysGiveZero) {
    const V keys = {10, 12, 15}, statics = {3, -5, 7};
    EXPECT_EQ(index_lookup(keys, 12), 1);
    EXPECT_EQ(index_lookup(keys, 11), -1);
    EXPECT_EQ(user_static(keys, statics, 10, true, 0.5f), 1);
    EXPECT_EQ(user_static(keys, statics, 12, true, 0.5f), -2);
    EXPECT_EQ(user_static(keys, statics, 12, false, 0.5f), -5);
    EXPECT_EQ(user_static(keys, statics, 13, true, 0.5f), 0);
    EXPECT_EQ(user_static({}, {}, 13, false, 1.0f), 0);
    // Source and receiver terms of 3 ms at 0.5 samples per ms: 1 + 1, not 3.
    EXPECT_EQ(user_static(keys, statics, 10, true, 0.5f) + user_static({20}, {3}, 20, true, 0.5f),
              2);
    // The first equal entry counts.
    EXPECT_EQ(user_static({4, 4}, {1, 2}, 4, false, 1.0f), 1);
}

class AutsFile : public ::testing::Test {
  protected:
    AutsRead read(const std::string& text) {
        testsupport::write_file(dir.file("t.tbl"), text);
        echoed.clear();
        return read_auts_file(dir.file("t.tbl"), table, [this](const char* l) { echoed += l; });
    }
    testsupport::TempDir dir;
    AutsTable table;
    std::string echoed;
};

// The table as *AUTS writes it for stations 101 to 108 and sources 1 to 3.
const char* const kTable =
    "AUTS TABLE:\n"
    "   MinShot   MaxShot   MinRece   MaxRece\n"
    "         1         3       101       108\n"
    "\n"
    "RECE     101   -2    102    0    103    1    104    3    105   -1    106    0\n"
    "RECE     107    2    108    0\n"
    "\n"
    "SHOT       1    1      2   -3      3    0\n";

TEST_F(AutsFile, ReadsTheTableAsWritten) {
    ASSERT_EQ(read(kTable), AutsRead::OK);
    EXPECT_EQ(echoed, kTable);
    EXPECT_EQ(table.min_shotnum, 1);
    EXPECT_EQ(table.min_recenum, 101);
    EXPECT_EQ(table.shot_static, (V{1, -3, 0}));
    EXPECT_EQ(table.rece_static, (V{-2, 0, 1, 3, -1, 0, 2, 0}));
    EXPECT_EQ(table.shot(2), -3);
    EXPECT_EQ(table.rece(104), 3);
    // Outside the table's range the term is 0.
    EXPECT_EQ(table.shot(0), 0);
    EXPECT_EQ(table.shot(4), 0);
    EXPECT_EQ(table.rece(100), 0);
    EXPECT_EQ(table.rece(109), 0);
    EXPECT_TRUE(table.covers(3, 101));
    EXPECT_FALSE(table.covers(4, 101));
    EXPECT_FALSE(table.covers(1, 109));
}

TEST_F(AutsFile, UnlistedEntriesAreZeroAndOtherLinesIgnored) {
    ASSERT_EQ(read("AUTS TABLE:\nx\n 5 8 1 2\nshot 6 4\nNOTE 1 2 3 4\nrece 2 -1\n"), AutsRead::OK);
    EXPECT_EQ(table.shot_static, (V{0, 4, 0, 0}));
    EXPECT_EQ(table.rece_static, (V{0, -1}));
}

TEST_F(AutsFile, FormatErrors) {
    const char* const head = "AUTS TABLE:\n   MinShot   MaxShot   MinRece   MaxRece\n";
    const std::vector<std::string> bad = {
        std::string(head) + "1 3 101\n",                      // three numbers
        std::string(head) + "1 3 101 108 5\n",                // five numbers
        std::string(head) + "1 3 101 1O8\n",                  // not a number
        std::string(head) + "3 1 101 108\n",                  // negative source count
        std::string(head) + "1 3 108 101\n",                  // negative receiver count
        std::string(head),                                    // third line missing
        std::string(head) + "1 3 101 108\nSHOT 1 1 2\n",      // odd word count
        std::string(head) + "1 3 101 108\nNOTE 1\n",          // odd, even when ignored
        std::string(head) + "1 3 101 108\nSHOT 4 1\n",        // source out of range
        std::string(head) + "1 3 101 108\nRECE 100 1\n",      // station out of range
        std::string(head) + "1 3 101 108\nRECE 101 x\n",      // static not a number
        std::string(head) + "1 3 101 108\nRECE 101 40000\n",  // beyond 16 bits
        std::string(head) + "1 3 101 108\nSHOT" + std::string(300, ' ') + "1 1\n",  // too long
    };
    for (const auto& text : bad) EXPECT_EQ(read(text), AutsRead::FORMAT) << text;
}

TEST_F(AutsFile, EmptyRangeAndMissingFile) {
    // Highest one below lowest: an empty table, any entry is out of range.
    EXPECT_EQ(read("A\nB\n1 0 5 4\n"), AutsRead::OK);
    EXPECT_TRUE(table.shot_static.empty());
    EXPECT_EQ(read("A\nB\n1 0 5 4\nSHOT 1 1\n"), AutsRead::FORMAT);
    EXPECT_EQ(read_auts_file(dir.file("none.tbl"), table, [](const char*) {}), AutsRead::NO_FILE);
}

}  // namespace
