// The current trace: shift, mute and stacking.
#include "tremo/data/trace.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int16_t> values(const ProcTrace& t, int n) {
    // Copies the first n samples, so n must not exceed the length the trace was built with.
    return std::vector<int16_t>(t.data.get(), t.data.get() + n);
}

// Writes from sample 0 with no bounds check, so v must fit the trace; samples past v.size() keep
// their old values.
void fill(ProcTrace& t, const std::vector<int16_t>& v) {
    for (size_t i = 0; i < v.size(); ++i) t.data[i] = v[i];
}

using V = std::vector<int16_t>;

TEST(TraceShift, MovesSamplesAndZeroFills) {
    const int16_t proc_samp = 5;
    ProcTrace t(5);
    struct Case {
        int n;
        // A positive n moves samples to later indexes, a negative one to earlier. Shifts of 5 and
        // -9 reach or pass the trace length and leave only zeros.
        V expected;
    } cases[] = {{3, {0, 0, 0, 1, 2}}, {-2, {3, 4, 5, 0, 0}}, {0, {1, 2, 3, 4, 5}},
                 {5, {0, 0, 0, 0, 0}}, {-9, {0, 0, 0, 0, 0}}, {1, {0, 1, 2, 3, 4}}};
    for (const auto& c : cases) {
        // The shift works in place, so each case needs fresh samples.
        fill(t, {1, 2, 3, 4, 5});
        t.trace_shift(c.n, proc_samp);
        EXPECT_EQ(values(t, 5), c.expected) << c.n;
    }
}

TEST(TraceShift, OnlyTheProcessedSamples) {
    const int16_t proc_samp = 3;
    ProcTrace t(5);
    fill(t, {1, 2, 3, 4, 5});
    t.trace_shift(1, proc_samp);
    // Sample 3 drops off at the processed end instead of spilling into index 3, where 4 stays.
    EXPECT_EQ(values(t, 5), (V{0, 1, 2, 4, 5}));
}

TEST(SurgicalMute, TaperOnBothSides) {
    const int16_t proc_samp = 10;
    ProcTrace t(10);
    fill(t, V(10, 90));
    // The mute zeroes indexes 4 and 5; the end, 6, is exclusive. Outside it the amplitude grows by
    // distance / 3: 90 * 1/3 = 30, 90 * 2/3 = 60, then full.
    t.surgical_mute(4, 6, 3, proc_samp);
    EXPECT_EQ(values(t, 10), (V{90, 90, 60, 30, 0, 0, 30, 60, 90, 90}));

    fill(t, V(10, 90));
    t.surgical_mute(0, 2, 0, proc_samp);
    EXPECT_EQ(values(t, 10), (V{0, 0, 90, 90, 90, 90, 90, 90, 90, 90}));

    fill(t, V(10, -90));  // taper truncates toward zero
    t.surgical_mute(8, 10, 4, proc_samp);
    // Three quarters of -90 is -67.5, kept as -67; one quarter is -22.5, kept as -22.
    EXPECT_EQ(values(t, 10), (V{-90, -90, -90, -90, -90, -67, -45, -22, 0, 0}));
}

TEST(Stack, PeakOf5000AndFold) {
    const int16_t proc_samp = 3;
    for (const int16_t option : {int16_t{1}, int16_t{2}}) {
        ProcTrace t(3);
        t.allocate_trace_sum(option, proc_samp);
        const V samples[] = {{100, -50, 25}, {7, 7, 7}, {100, -50, 25}, {100, -50, 25}};
        // The second trace has id 2 and must add nothing: the first sum is 3 * 100 = 300, not 307.
        const int16_t ids[] = {1, 2, 1, 1};
        for (int k = 0; k < 4; ++k) {
            fill(t, samples[k]);
            t.word(seis::kTraceId) = ids[k];
            t.word(seis::kEndOfRecord) = k == 3 ? 1 : 0;
            EXPECT_EQ(t.trace_sum(proc_samp), k == 3);
        }
        // sums 300, -150, 75 over three live traces: scaled so that 300 becomes 5000
        EXPECT_EQ(values(t, 3), (V{5000, -2500, 1250})) << option;
        EXPECT_EQ(t.word(seis::kFold), 3);
        EXPECT_EQ(t.word(seis::kRecordIndexCode), seis::kCdpStackData);
        EXPECT_EQ(t.word(seis::kTraceId), seis::kLiveTrace);
        // Finishing a record clears the fold and the sums, so the next stack starts from zero.
        EXPECT_EQ(t.fold, 0);
        EXPECT_EQ(t.sum_data[0], 0.0f);
    }
}

TEST(Stack, NoLiveTraceGivesADeadTrace) {
    const int16_t proc_samp = 4;
    ProcTrace t(4);
    t.allocate_trace_sum(1, proc_samp);
    fill(t, {5, 5, 5, 5});
    t.word(seis::kTraceId) = seis::kDeadTrace;
    t.word(seis::kEndOfRecord) = 1;
    EXPECT_TRUE(t.trace_sum(proc_samp));
    // The 5s are overwritten with zeros, and a zero sum has no peak to scale to 5000.
    EXPECT_EQ(values(t, 4), (V{0, 0, 0, 0}));
    EXPECT_EQ(t.word(seis::kFold), 0);
    EXPECT_EQ(t.word(seis::kTraceId), seis::kDeadTrace);
}

TEST(WorkBuffer, UpdateDataExchanges) {
    ProcTrace t(2);
    t.data[0] = 1;
    t.buffer[0] = 2;
    t.update_data();
    EXPECT_EQ(t.data[0], 2);
    EXPECT_EQ(t.buffer[0], 1);
}

}  // namespace
