// Edits written in field terms (record = SSN, trace = channel) act on the
// same traces before and after *SORT: a synthetic raw survey edited either
// way gives the same CDP gathers, without the killed traces.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/edit_run.h"

namespace edit_test {
namespace {

using seis::word;

class SynthEdit : public TremoRun {};

TEST_F(SynthEdit, KillAndMuteActAlikeBeforeAndAfterSorting) {
    auto synth = testsupport::run_program(
        SYNTH_BIN,
        {"--out", "raw.dat", "--cards", "sort.cards", "--shots", "12", "--channels", "24",
         "--samples", "500", "--interval", "2000", "--noise", "100", "--dead", "5:3-4"},
        dir.path().string());
    ASSERT_EQ(synth.status, 0) << synth.out;
    const std::string sort = "*SORT 12 19\n" + testsupport::read_file(dir.file("sort.cards"));
    const std::string edits =
        "*EDKL\nKILL 2 3 1 2 20 24\nKILL 7 7 10 10\n*EDFM\nTAPR 20\nFARM 1 1 100 24 600\nFARM 12 1 "
        "200\n";

    ASSERT_EQ(run(">>START\n*INPF raw.dat\n" + edits + sort + "*OUTF before.dat\n>>END\n").status,
              0)
        << last.out;
    ASSERT_EQ(run(">>START\n*INPF raw.dat\n" + sort + edits + "*OUTF after.dat\n>>END\n").status, 0)
        << last.out;
    const auto before = output("before.dat"), after = output("after.dat");

    std::set<std::pair<int, int>> killed;
    for (int ssn : {2, 3})
        for (int ch : {1, 2, 20, 21, 22, 23, 24}) killed.insert({ssn, ch});
    killed.insert({7, 10});
    // Dead traces are dropped by the output of a sorting deck: the survey's
    // own two and the killed ones.
    ASSERT_EQ(before.size(), 12u * 24u - 2u - killed.size());
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        const auto& t = before[i];
        const int ssn = word(t.header, seis::kSourceSequence), ch = word(t.header, seis::kChannel);
        EXPECT_EQ(killed.count({ssn, ch}), 0u) << ssn << " " << ch;
        EXPECT_EQ(ssn, word(after[i].header, seis::kSourceSequence));
        EXPECT_EQ(ch, word(after[i].header, seis::kChannel));
        EXPECT_EQ(t.samples, after[i].samples) << ssn << " " << ch;
        // The first-arrival mute: at least the first 50 samples (100 ms) are zero.
        for (int k = 0; k < 50; ++k)
            ASSERT_EQ(t.samples[static_cast<size_t>(k)], 0) << ssn << " " << ch;
    }
}

TEST_F(SynthEdit, TimesAreConvertedOnceForAllRepeatShots) {
    auto synth = testsupport::run_program(
        SYNTH_BIN,
        {"--out", "raw.dat", "--cards", "sort.cards", "--shots", "8", "--channels", "12",
         "--samples", "300", "--interval", "2000", "--noise", "100", "--shots-per-rn", "4"},
        dir.path().string());
    ASSERT_EQ(synth.status, 0) << synth.out;
    const std::string sort = "*SORT 12 19\n" + testsupport::read_file(dir.file("sort.cards"));
    ASSERT_EQ(run(">>START\n*INPF raw.dat\n" + sort +
                  "*EDFM\nfarm 1 1 100\n*SCAL 100\n*OUTF rn1.dat rn2.dat\n>>END\n")
                  .status,
              0)
        << last.out;
    for (const char* name : {"rn1.dat", "rn2.dat"}) {
        const auto out = output(name);
        ASSERT_FALSE(out.empty()) << name;
        for (const auto& t : out) {
            // 100 ms at 2 ms: samples 0 to 49 zero, the noise from 50 on.
            for (size_t k = 0; k < 50; ++k) ASSERT_EQ(t.samples[k], 0) << name;
            int live = 0;
            for (size_t k = 50; k < 60; ++k) live += t.samples[k] != 0;
            EXPECT_GT(live, 5) << name;
        }
    }
}

}  // namespace
}  // namespace edit_test
