// The kept threads of parallel_for at the end of a process: none is left
// running when main returns, and a piece that ends the process with exit()
// ends it with its own status, neither hanging nor aborting.
#include <gtest/gtest.h>

#include "tests/support/run.h"

namespace {

TEST(PoolExit, NoThreadLeftWhenMainReturns) {
    testsupport::TempDir dir;
    const auto r = testsupport::run_program(POOL_EXIT_PROBE, {"return"}, dir.path().string());
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST(PoolExit, ExitFromAPieceOnAKeptThread) {
    testsupport::TempDir dir;
    const auto r = testsupport::run_program_killed(POOL_EXIT_PROBE, {"exit-in-piece"},
                                                   dir.path().string(), "", {}, 20'000'000);
    // 3: other kept threads were still running at exit; 128 + 9: it hung.
    EXPECT_EQ(r.status, 7) << r.out;
}

}  // namespace
