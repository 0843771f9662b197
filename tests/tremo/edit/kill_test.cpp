// The KILL cards' decision for one trace.
#include <gtest/gtest.h>

#include <vector>

#include "tremo/edit/edkl.h"

namespace {

using V = std::vector<int16_t>;
using VV = std::vector<V>;

TEST(KilledBy, FirstCardHoldingTheRecordDecides) {
    // KILL 1 5 3 4 and KILL 3 3 7 7
    const V sr = {1, 3}, er = {5, 3};
    // One inner vector per card, in step with sr and er: card k kills traces st[k][j] to et[k][j].
    const VV st = {{3}, {7}}, et = {{4}, {7}};
    struct Case {
        int rec, tra;
        bool killed;
    } cases[] = {
        {3, 3, true},  {3, 4, true},  {1, 3, true},  {5, 4, true},  // both ends included
        {3, 7, false},  // the first card covers record 3
        {3, 2, false}, {3, 5, false}, {6, 3, false}, {0, 3, false},
    };
    // Record 3 with trace 7 matches the second card but must survive, since the search ends at the
    // first card that holds the record.
    for (const auto& c : cases)
        EXPECT_EQ(killed_by(c.rec, c.tra, sr, er, st, et), c.killed) << c.rec << " " << c.tra;
}

TEST(KilledBy, SeveralTraceRangesOnOneCard) {
    // KILL 10 10 1 2 6 8 20 24
    const V sr = {10}, er = {10};
    // The three ranges leave gaps at traces 3 to 5 and 9 to 19, which must stay live.
    const VV st = {{1, 6, 20}}, et = {{2, 8, 24}};
    for (int tra = 1; tra <= 24; ++tra) {
        const bool expected = tra <= 2 || (tra >= 6 && tra <= 8) || tra >= 20;
        EXPECT_EQ(killed_by(10, tra, sr, er, st, et), expected) << tra;
        // Record 11 lies just past the card's last record, so no trace of it is killed.
        EXPECT_FALSE(killed_by(11, tra, sr, er, st, et));
    }
}

}  // namespace
