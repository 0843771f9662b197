// A fixture that runs the tremo program (TREMO_BIN, given by the test target)
// on trace files made by the test, in a directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/traces.h"

namespace testsupport {

class TremoRun : public ::testing::Test {
  protected:
    RunResult run(const std::string& deck) {
        write_file(dir.file("run.dck"), deck);
        last = run_program(TREMO_BIN, {"run.dck", "run.lst"}, dir.path().string());
        return last;
    }
    // A deck reading in.dat, with the cards between input and >>END.
    RunResult run_cards(const std::string& cards) {
        return run(">>START\n*INPF in.dat\n" + cards + ">>END\n");
    }
    void input(const std::vector<TraceData>& traces) { write_traces(dir.file("in.dat"), traces); }
    std::vector<TraceData> output(const std::string& name = "out.dat") const {
        return read_traces(dir.file(name));
    }
    std::string list() const { return read_file(dir.file("run.lst")); }
    bool printed(const std::string& text) const { return last.out.find(text) != std::string::npos; }
    // The card error message with the offending deck line echoed before it.
    bool card_error(const std::string& line, const std::string& message) const {
        return printed("\n        " + line + "\n         " + message + "\a\n");
    }

    // Cards (whole lines) followed by an output refused: status 1, the
    // offending deck line echoed before the message, no output written.
    void expect_card_error(const std::string& cards, const std::string& line,
                           const std::string& message) {
        run_cards(cards + "*OUTF out.dat\n");
        EXPECT_EQ(last.status, 1) << cards;
        EXPECT_TRUE(card_error(line, message)) << cards << last.out;
        EXPECT_FALSE(file_exists(dir.file("out.dat"))) << cards;
    }
    // A one-line operation card refused.
    void expect_card_error(const std::string& card, const std::string& message) {
        expect_card_error(card + "\n", card, message);
    }

    TempDir dir;
    RunResult last;
};

}  // namespace testsupport
