// The stack that *STAK delivers: its largest sum becomes exactly 5000, also
// for sums whose scaling rounds below 5000 in single precision.
#include <gtest/gtest.h>

#include <vector>

#include "tremo/data/params.h"
#include "tremo/data/trace.h"

namespace {

using V = std::vector<int16_t>;

V stack_of(int16_t option, const std::vector<V>& traces) {
    proc_samp = 2;
    ProcTrace t(2);
    t.allocate_trace_sum(option);
    for (size_t k = 0; k < traces.size(); ++k) {
        t.word(seis::kTraceId) = seis::kLiveTrace;
        t.word(seis::kEndOfRecord) = k + 1 == traces.size() ? 1 : 0;
        for (size_t i = 0; i < 2; ++i) t.data[i] = traces[k][i];
        EXPECT_EQ(t.trace_sum(), k + 1 == traces.size());
    }
    EXPECT_EQ(t.word(seis::kFold), static_cast<int16_t>(traces.size()));
    return V(t.data.get(), t.data.get() + 2);
}

TEST(StackPeak, LargestSumBecomesExactly5000) {
    // Sums 23 and -2 over a fold of 3: 5000 and -2 * 5000 / 23 = -434.8.
    EXPECT_EQ(stack_of(1, {{7, -3}, {8, 1}, {8, 0}}), (V{5000, -434}));
    // Sums 541 and 50, square root of the fold: 5000 and 50 * 5000 / 541 = 462.1.
    EXPECT_EQ(stack_of(2, {{180, 100}, {180, 0}, {181, -50}}), (V{5000, 462}));
    EXPECT_EQ(stack_of(1, {{-180, 100}, {-180, 0}, {-181, -50}}), (V{-5000, 462}));
}

}  // namespace
