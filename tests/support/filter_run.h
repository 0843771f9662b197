// A fixture that runs tremo on raw trace files made by the tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/traces.h"
#include "tests/support/tremo_run.h"

namespace filter_test {

using testsupport::TraceData;
using V = std::vector<int16_t>;

inline int peak(const V& v) {
    int p = 0;
    for (int16_t x : v) p = std::max(p, std::abs(static_cast<int>(x)));
    return p;
}

// The shared tremo fixture, with a debug file on request, inputs made from a
// sample function, and card errors of decks of several lines.
class FilterRun : public testsupport::TremoRun {
  protected:
    // With debug, the run writes its debug file xxrun.dbg.
    testsupport::RunResult run_cards(const std::string& cards, bool debug = false) {
        std::remove(dir.file("out.dat").c_str());
        if (!debug) return TremoRun::run_cards(cards);
        testsupport::write_file(dir.file("run.dck"), ">>START\n*INPF in.dat\n" + cards + ">>END\n");
        last = testsupport::run_program(TREMO_BIN, {"run.dck", "run.lst", "xxrun.dbg"},
                                        dir.path().string());
        return last;
    }
    // One record of channels traces; sample(channel, i).
    std::vector<TraceData> input(int channels, int samples, int interval,
                                 const std::function<int16_t(int, int)>& sample) {
        auto t = testsupport::raw_records({1}, channels, samples, interval,
                                          [&](int, int c, int i) { return sample(c, i); });
        TremoRun::input(t);
        return t;
    }
    std::string debug() const { return testsupport::read_file(dir.file("xxrun.dbg")); }
    // A card error: status 1, the offending line echoed, the message, no output.
    void expect_card_error(const std::string& cards, const std::string& line,
                           const std::string& message) {
        run_cards(cards + "*OUTF out.dat\n");
        EXPECT_EQ(last.status, 1) << cards;
        EXPECT_TRUE(card_error(line, message)) << cards << last.out;
        EXPECT_FALSE(testsupport::file_exists(dir.file("out.dat"))) << cards;
    }
};

}  // namespace filter_test
