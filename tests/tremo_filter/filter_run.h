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

namespace filter_test {

using testsupport::TraceData;
using V = std::vector<int16_t>;

// Each sample is widened to int before abs(), so -32768 counts as 32768, which int16_t could not
// hold. An empty trace gives 0.
inline int peak(const V& v) {
    int p = 0;
    for (int16_t x : v) p = std::max(p, std::abs(static_cast<int>(x)));
    return p;
}

// A test calls input(), then run_cards(), then the readers. They see the latest run only, because
// each run replaces last and the deck.
class FilterRun : public ::testing::Test {
  protected:
    // With debug, the run writes its debug file xxrun.dbg.
    testsupport::RunResult run_cards(const std::string& cards, bool debug = false) {
        testsupport::write_file(dir.file("run.dck"), ">>START\n*INPF in.dat\n" + cards + ">>END\n");
        // An out.dat left by an earlier run in the same test would pass for output of this one,
        // and expect_card_error() relies on its absence.
        std::remove(dir.file("out.dat").c_str());
        std::vector<std::string> args{"run.dck", "run.lst"};
        if (debug) args.push_back("xxrun.dbg");
        last = testsupport::run_program(TREMO_BIN, args, dir.path().string());
        return last;
    }
    // One record of channels traces; sample(channel, i).
    std::vector<TraceData> input(int channels, int samples, int interval,
                                 const std::function<int16_t(int, int)>& sample) {
        // There is a single record, so its number is dropped before sample is called.
        auto t = testsupport::raw_records({1}, channels, samples, interval,
                                          [&](int, int c, int i) { return sample(c, i); });
        testsupport::write_traces(dir.file("in.dat"), t);
        return t;
    }
    std::vector<TraceData> output() const { return testsupport::read_traces(dir.file("out.dat")); }
    std::string list() const { return testsupport::read_file(dir.file("run.lst")); }
    std::string debug() const { return testsupport::read_file(dir.file("xxrun.dbg")); }
    bool printed(const std::string& text) const { return last.out.find(text) != std::string::npos; }
    // A card error: status 1, the card echoed, the message, no output.
    void expect_card_error(const std::string& cards, const std::string& line,
                           const std::string& message) {
        // With an output card in the deck, a run that accepted the faulty card would have a place
        // to write, which gives the check for a missing out.dat its meaning.
        run_cards(cards + "*OUTF out.dat\n");
        EXPECT_EQ(last.status, 1) << cards;
        EXPECT_TRUE(printed("\n        " + line + "\n         " + message + "\a\n"))
            << cards << last.out;
        EXPECT_FALSE(testsupport::file_exists(dir.file("out.dat"))) << cards;
    }

    testsupport::TempDir dir;
    testsupport::RunResult last;
};

}  // namespace filter_test
