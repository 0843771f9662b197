// Input files measured and positioned in-process.
#include "tremo/data/tremofile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "tests/support/run.h"
#include "tests/support/traces.h"
#include "tremo/control/run_context.h"
#include "tremo/data/inpf.h"
#include "tremo/data/trace.h"

namespace {

TEST(InputFilePositioning, StepsByTheFilesOwnTraceLength) {
    testsupport::TempDir dir;
    const std::string name = dir.file("in.dat");
    testsupport::write_traces(
        name, testsupport::raw_records({1, 2, 3, 4}, 2, 10, 1000, [](int r, int c, int) {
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

// Bytes of a trace as the format lays them out: 120 header words, word# 58
// saying `says`, then `samples` samples of value 100 + i, low byte first.
std::string trace_bytes_of(int says, int samples) {
    std::string b(static_cast<size_t>(240 + 2 * samples), '\0');
    b[2 * 57] = static_cast<char>(says & 0xFF);
    b[2 * 57 + 1] = static_cast<char>((says >> 8) & 0xFF);
    for (int i = 0; i < samples; ++i)
        b[static_cast<size_t>(240 + 2 * i)] = static_cast<char>(100 + i);
    return b;
}

std::FILE* stream_of(const testsupport::TempDir& dir, const std::string& bytes) {
    const std::string name = dir.file("t.dat");
    std::FILE* w = std::fopen(name.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), w);
    std::fclose(w);
    return std::fopen(name.c_str(), "rb");
}

TEST(ReadTraceInto, ReadsTracesAndClearsWhatAShorterTraceLeaves) {
    testsupport::TempDir dir;
    std::FILE* f = stream_of(dir, trace_bytes_of(4, 4) + trace_bytes_of(2, 2));
    Trace t(4);
    ASSERT_TRUE(read_trace_into(f, "t.dat", t, 4, -1));
    EXPECT_EQ(t.data[3], 103);
    ASSERT_TRUE(read_trace_into(f, "t.dat", t, 4, -1));
    EXPECT_EQ(t.word(seis::kSampleCount), 2);
    EXPECT_EQ(t.data[1], 101);
    EXPECT_EQ(t.data[2], 0);
    EXPECT_EQ(t.data[3], 0);
    EXPECT_FALSE(read_trace_into(f, "t.dat", t, 4, -1));
    std::fclose(f);
}

// Each fault of the second trace of a file (the first is 4 samples, 248
// bytes) ends the run with a message that says where.
TEST(ReadTraceInto, FaultsNameTheFileAndTheByte) {
    const std::string first = trace_bytes_of(4, 4);
    struct Case {
        std::string second;
        int expected;
        int16_t capacity;
        std::string message;
    };
    const std::vector<Case> cases = {
        {trace_bytes_of(4, 4).substr(0, 100), 4, 8,
         "Input file t.dat changed during the run: it ends inside the trace at byte 248"},
        {trace_bytes_of(4, 4).substr(0, 244), 4, 8,
         "Input file t.dat changed during the run: it ends inside the trace at byte 248"},
        // 248 + 244 bytes: trace 2 at byte 248 says 2 samples.
        {trace_bytes_of(2, 2), 4, 8, "trace 2 \\(at byte 248\\) says 2 samples"},
        // The wrong count is named even when the samples it asks for are missing.
        {trace_bytes_of(6, 4), 4, 8, "trace 2 \\(at byte 248\\) says 6 samples"},
        {trace_bytes_of(5, 5), -1, 4,
         "Input file t.dat: a trace of 5 samples does not fit the 4 samples of its first trace"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        testsupport::TempDir dir;
        std::FILE* f = stream_of(dir, first + c.second);
        Trace t(c.capacity);
        ASSERT_TRUE(read_trace_into(f, "t.dat", t, c.capacity, c.expected));
        EXPECT_EXIT(
            {
                std::fflush(stdout);
                ::dup2(2, 1);  // the messages go to the screen
                read_trace_into(f, "t.dat", t, c.capacity, c.expected);
            },
            ::testing::ExitedWithCode(1), c.message);
        std::fclose(f);
    }
}

}  // namespace
