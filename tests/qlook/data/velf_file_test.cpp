// The VELF file of the velocity analysis: read, merged, written whole or not
// at all.
#include "qlook/data/velf_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "common/safe_output.h"
#include "tests/support/run.h"

namespace {

using qlook::VelfFunction;

TEST(VelfFile, ReadJoinsContinuationCardsAndSkipsComments) {
    testsupport::TempDir dir;
    // The blank line is skipped like the comment, and the second card for location 10 extends the
    // first, so its three pairs come back as one function in card order.
    testsupport::write_file(dir.file("v.txt"),
                            "! made by hand\n\nVELF 10 100 1500 400 2000\nVELF 10 900 2500\n"
                            "VELF 30 200 1800\n");
    std::vector<VelfFunction> f;
    std::string err;
    ASSERT_TRUE(qlook::read_velf_file(dir.file("v.txt"), f, err)) << err;
    const std::vector<VelfFunction> want = {{10, {{100, 1500}, {400, 2000}, {900, 2500}}},
                                            {30, {{200, 1800}}}};
    EXPECT_EQ(f, want);
    // A file not there yet has no functions.
    ASSERT_TRUE(qlook::read_velf_file(dir.file("none.txt"), f, err));
    // f still held the two functions of the first read, so a read replaces the vector's contents
    // and does not add to them.
    EXPECT_TRUE(f.empty());
    const struct {
        const char* text;
        const char* why;
    } bad[] = {{"VELO 10 100 1500\n", "line 1: not a VELF card"},
               {"! x\nVELF 10 100\n", "line 2: a VELF card is"},
               {"VELF 10 100 1.5e3\n", "field 3 is not a whole number"}};
    for (const auto& b : bad) {
        testsupport::write_file(dir.file("bad.txt"), b.text);
        EXPECT_FALSE(qlook::read_velf_file(dir.file("bad.txt"), f, err));
        EXPECT_NE(err.find(b.why), std::string::npos) << err;
    }
}

TEST(VelfFile, OnlyEditedLocationsReplacedInCdpOrder) {
    const std::vector<VelfFunction> existing = {{10, {{100, 1500}}}, {50, {{300, 2000}}}};
    const std::vector<VelfFunction> edited = {{30, {{200, 1700}}}, {50, {{250, 1900}}}};
    // 10 is untouched and 30 goes in between. 50 is replaced whole: its old pair at 300 goes and
    // is not joined with the new one at 250.
    const std::vector<VelfFunction> want = {
        {10, {{100, 1500}}}, {30, {{200, 1700}}}, {50, {{250, 1900}}}};
    EXPECT_EQ(qlook::merge_velf(existing, edited), want);
}

TEST(VelfFile, TextHasTheCommentsThenCardsOfAtMostTwentyPairs) {
    VelfFunction f{7, {}};
    for (int k = 1; k <= 22; ++k) f.pairs.push_back({10 * k, 1500 + k});
    // The 22 pairs fill one card of 20 and leave two for a second card that repeats the location.
    // Function 9 has no pairs and gives no card.
    const std::string text = qlook::velf_text({f, {9, {}}}, {"qlook velocity analysis"});
    std::string first = "VELF 7";
    for (int k = 1; k <= 20; ++k)
        first += " " + std::to_string(10 * k) + " " + std::to_string(1500 + k);
    EXPECT_EQ(text, "! qlook velocity analysis\n" + first + "\nVELF 7 210 1521 220 1522\n");
}

TEST(VelfFile, AnInterruptedSaveLeavesThePreviousFile) {
    testsupport::TempDir dir;
    const std::string path = dir.file("picks.velf");
    testsupport::write_file(path, "VELF 10 100 1500\n");
    // A child stopped by SIGTERM in the middle of its save.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        seis::install_cleanup_signals("test", nullptr);
        seis::SafeOutput out;
        std::string err;
        // _exit ends the child without running the exit handlers and stdio flushes it inherited
        // from the test process.
        if (!out.open(path, err)) _exit(3);
        std::fputs("VELF 10 100 2500\nVELF 20", out.stream());
        // Without the flush the half card could still sit in the stdio buffer, and the signal
        // would not meet a partly written file.
        std::fflush(out.stream());
        raise(SIGTERM);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << status;
    EXPECT_EQ(testsupport::read_file(path), "VELF 10 100 1500\n");
    // The stopped save must not leave partial output beside the old file under another name
    // either.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename(), "picks.velf");
    // And a save that completes replaces it.
    std::string err;
    ASSERT_TRUE(qlook::write_velf_file(path, {{10, {{100, 2500}}}}, {"made here"}, err)) << err;
    EXPECT_EQ(testsupport::read_file(path), "! made here\nVELF 10 100 2500\n");
}

}  // namespace
