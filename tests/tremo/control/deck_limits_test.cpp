// Decks that would smuggle a card past the reader: long lines, NUL bytes,
// more lines or data cards than 16-bit counters hold.  Each is a card error
// naming the right line, status 1, and no file written.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run.h"
#include "tests/support/traces.h"

namespace {

using testsupport::file_exists;
using testsupport::read_file;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::write_file;

std::string repeat(const std::string& line, int times) {
    std::string text;
    text.reserve(line.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

TEST(DeckLimits, SmuggledCardsAreCardErrorsAtTheirLine) {
    struct Case {
        const char* what;
        std::string deck;
        long line;           // line named by the error
        std::string echoed;  // the line as echoed (at most 254 characters)
        std::string message;
    };
    const std::string head = ">>START\n*INPF in.dat\n";
    const std::string comment = "!" + std::string(259, 'c');  // a tail beyond character 254
    const Case cases[] = {
        {"long comment", head + comment + "*OUTF victim.txt\n>>END\n", 3, comment.substr(0, 254),
         "Line too long ( > 254 characters)"},
        {"NUL inside", head + std::string("*OUTF out.dat\0evil.dat\n", 23) + ">>END\n", 3,
         "*OUTF out.dat?evil.dat", "NUL byte in line (character 14)"},
        {"NUL first", head + std::string("\0*OUTF out.dat\n", 15) + ">>END\n", 3, "?*OUTF out.dat",
         "NUL byte in line (character 1)"},
        // Lines 3 to 100002 are comments: the bad card is line 100003.
        {"line counter", head + repeat("! c\n", 100000) + "*BOGUS\n>>END\n", 100003, "*BOGUS",
         "Invalid card found @card:define_defcard"},
        // KILL cards from line 4: the 32768th is line 32771.
        {"data cards",
         head + "*EDKL 8\n" + repeat("KILL 1 1 1 1\n", 70000) + "*OUTF out.dat\n>>END\n", 32771,
         "KILL 1 1 1 1", "Too many data cards for one operation ( > 32767)"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("victim.txt"), "keep me\n");
        write_file(dir.file("run.dck"), c.deck);
        testsupport::write_traces(
            dir.file("in.dat"),
            testsupport::raw_records({1}, 2, 4, 1000, [](int, int, int) { return int16_t{1}; }));
        RunResult r =
            testsupport::run_program(TREMO_BIN, {"run.dck", "run.lst"}, dir.path().string());
        EXPECT_EQ(r.status, 1) << c.what;
        const std::string expected = "In cardfile \"run.dck\", at line# " + std::to_string(c.line) +
                                     ":\n        " + c.echoed + "\n         " + c.message + "\a\n";
        EXPECT_NE(r.out.find(expected), std::string::npos) << c.what << "\n"
                                                           << r.out.substr(0, 2000);
        EXPECT_EQ(read_file(dir.file("victim.txt")), "keep me\n") << c.what;
        EXPECT_FALSE(file_exists(dir.file("out.dat"))) << c.what;
        EXPECT_FALSE(file_exists(dir.file("evil.dat"))) << c.what;
    }
}

}  // namespace
