// Input files measured and positioned in-process.
#include "tremo/data/tremofile.h"

#include <gtest/gtest.h>

#include "tests/support/run.h"
#include "tests/support/traces.h"
#include "tremo/control/run_context.h"
#include "tremo/data/inpf.h"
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
    EXPECT_EQ(in.first_record(), 1);
    EXPECT_EQ(in.last_record(), 4);
    // Opening the file fixes nothing of the run: the run takes its
    // parameters from it.
    RunParams params;
    params.samp = 5;  // as after resampling to half the samples
    adopt_input_file(params, in);
    EXPECT_EQ(params.inp_first_rec, 1);
    EXPECT_EQ(params.proc_last_rec, 4);
    EXPECT_EQ(params.record_index, seis::idx(seis::kSourceSequence));
    EXPECT_EQ(params.samp, 5);
    ProcTrace t(10);
    in.openfile();
    EXPECT_EQ(in.resetfile(3), 4);
    ASSERT_TRUE(in.gettrace(t));
    EXPECT_EQ(t.word(seis::kSourceSequence), 3);
    EXPECT_EQ(t.data[0], 31);
}

}  // namespace
