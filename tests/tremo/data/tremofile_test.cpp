// Input files measured and positioned in-process.
#include "tremo/data/tremofile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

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

// A file of `records` records of 24 channels of `samples` samples; sample i of
// record r, channel c is tag(r, c, i).
int16_t tag(int r, int c, int i) {
    return static_cast<int16_t>(r * 97 + c * 13 + i % 7);
}

std::string planned_file(const testsupport::TempDir& dir, int records, int samples) {
    std::vector<int> ssns;
    for (int r = 1; r <= records; ++r) ssns.push_back(r);
    const std::string name = dir.file("in.dat");
    testsupport::write_traces(name, testsupport::raw_records(ssns, 24, samples, 1000, tag));
    return name;
}

// Trace k of the file (0 for the first) is record k / 24 + 1, channel k % 24 + 1.
void expect_trace(const ProcTrace& t, int k, int samples) {
    const int r = k / 24 + 1, c = k % 24 + 1;
    ASSERT_EQ(t.word(seis::kSourceSequence), r) << "trace " << k;
    ASSERT_EQ(t.word(seis::kChannel), c) << "trace " << k;
    for (int i : {0, 1, samples / 2, samples - 1}) ASSERT_EQ(t.data[i], tag(r, c, i)) << k;
}

// A sort's plan read a batch at a time gives every trace as it is in the
// file: the plan strides through the file as a CDP sort does, jumps back,
// names a trace twice and runs over several batches (8 MB each); a choice
// off the plan is read alone and the plan goes on after it; the file opened
// again takes a new plan.
TEST(InputFilePlannedReads, GiveEachChosenTraceInThePlannedOrder) {
    testsupport::TempDir dir;
    constexpr int kSamples = 4000;  // 8240 bytes a trace: about 1000 traces a batch
    constexpr int kTraces = 100 * 24;
    const std::string name = planned_file(dir, 100, kSamples);
    const int64_t length = seis::trace_bytes(kSamples);
    std::vector<int> order;
    for (int start = 0; start < 16; ++start)  // every 23rd trace, as gathers take them
        for (int k = start; k < kTraces; k += 23) order.push_back(k);
    for (int k = 600; k < 1800; ++k) order.push_back(k);  // a run read whole
    for (int k : {5, 5, kTraces - 1, 0, 1200, 17, 17}) order.push_back(k);
    std::mt19937 random(7);
    for (int n = 0; n < 500; ++n) order.push_back(static_cast<int>(random() % kTraces));
    std::vector<int64_t> positions;
    for (int k : order) positions.push_back(k * length);

    // One thread, and a batch read ahead while one is taken from.
    for (const char* threads : {"1", "2"}) {
        SCOPED_TRACE(std::string("SEIS_THREADS=") + threads);
        ::setenv("SEIS_THREADS", threads, 1);
        InputFile in(name);
        in.openfile();
        in.plan_reads(positions);
        ProcTrace t(kSamples);
        for (size_t n = 0; n < order.size(); ++n) {
            if (n == 1500) {  // a choice off the plan
                in.read_next_at(7 * length);
                ASSERT_TRUE(in.gettrace(t));
                expect_trace(t, 7, kSamples);
            }
            if (n == 2500) {  // opened again and planned anew, a batch read ahead or not
                in.openfile();
                in.plan_reads(std::vector<int64_t>(positions.begin() + 2500, positions.end()));
            }
            in.read_next_at(positions[n]);
            ASSERT_TRUE(in.gettrace(t));
            expect_trace(t, order[n], kSamples);
        }
    }
    ::unsetenv("SEIS_THREADS");
}

// A file cut after the sort planned its reads: the traces read before the
// cut come as they were, the trace the cut falls in is the error of a file
// changed under the run.
TEST(InputFilePlannedReads, AFileCutUnderThePlanIsAnError) {
    testsupport::TempDir dir;
    constexpr int kSamples = 4000;
    const std::string name = planned_file(dir, 60, kSamples);
    const int64_t length = seis::trace_bytes(kSamples);
    std::vector<int64_t> positions;
    for (int k = 0; k < 60 * 24; ++k) positions.push_back(k * length);
    InputFile in(name);
    in.openfile();
    in.plan_reads(positions);
    ASSERT_EQ(::truncate(name.c_str(), 1300 * length + 100), 0);
    ProcTrace t(kSamples);
    for (int k = 0; k < 1300; ++k) {
        in.read_next_at(k * length);
        ASSERT_TRUE(in.gettrace(t));
        expect_trace(t, k, kSamples);
    }
    in.read_next_at(1300 * length);
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            ::dup2(2, 1);  // the messages go to the screen
            in.gettrace(t);
        },
        ::testing::ExitedWithCode(1),
        "Input file .*in.dat changed during the run: it ends inside the trace at byte " +
            std::to_string(1300 * length) + " \\(file size now " +
            std::to_string(1300 * length + 100) + " bytes\\)");
}

// The input closed while its read-ahead is still under way, as *INPF's
// clean-up closes it when the data ends before the sort's plan does: the
// close waits for the read-ahead, which still finds its descriptor open.
std::atomic<bool> g_ahead_started{false};
std::atomic<int> g_descriptor_state{0};  // 0: not looked at, 1: open, 2: closed
void hold_read_ahead(int fd) {
    g_ahead_started = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    g_descriptor_state = ::fcntl(fd, F_GETFD) == -1 ? 2 : 1;
}

TEST(InputFilePlannedReads, ClosingWaitsForTheReadAhead) {
    testsupport::TempDir dir;
    constexpr int kSamples = 4000;
    const std::string name = planned_file(dir, 60, kSamples);
    const int64_t length = seis::trace_bytes(kSamples);
    std::vector<int64_t> positions;
    for (int k = 0; k < 60 * 24; ++k) positions.push_back(k * length);
    ::setenv("SEIS_THREADS", "2", 1);
    InputFile::read_ahead_hook = hold_read_ahead;
    InputFile in(name);
    in.openfile();
    in.plan_reads(positions);
    ProcTrace t(kSamples);
    in.read_next_at(0);
    ASSERT_TRUE(in.gettrace(t));  // the first batch read, the second one read ahead
    while (!g_ahead_started) std::this_thread::yield();
    in.closefile();
    for (int n = 0; n < 200 && g_descriptor_state == 0; ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(g_descriptor_state.load(), 1) << "the read-ahead ran after its file was closed";
    InputFile::read_ahead_hook = nullptr;
    ::unsetenv("SEIS_THREADS");
}

}  // namespace
