// Input files measured and positioned in-process.
#include "tremo/data/tremofile.h"

#include <gtest/gtest.h>

#include "tests/support/run.h"
#include "tests/support/traces.h"
#include "tremo/data/params.h"
#include "tremo/data/trace.h"

namespace {

TEST(InputFilePositioning, StepsByTheFilesOwnTraceLength) {
    testsupport::TempDir dir;
    const std::string name = dir.file("in.dat");
    testsupport::write_traces(name, testsupport::raw_records({1, 2, 3, 4}, 2, 10, 1000,
                                                            [](int r, int c, int) {
                                                                return static_cast<int16_t>(10 * r + c);
                                                            }));
    InputFile in(name);
    EXPECT_EQ(inp_first_rec, 1);
    EXPECT_EQ(inp_last_rec, 4);
    ProcTrace t(10);
    trace = &t;
    samp = 5;  // as after resampling to half the samples
    in.openfile();
    EXPECT_EQ(in.resetfile(3), 4);
    ASSERT_TRUE(in.gettrace());
    EXPECT_EQ(t.word(seis::kSourceSequence), 3);
    EXPECT_EQ(t.data[0], 31);
    trace = nullptr;
}

}  // namespace
