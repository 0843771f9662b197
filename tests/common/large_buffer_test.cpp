#include "common/large_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

namespace {

// Sizes around the huge page: below it a plain block, from it on whole huge
// pages aligned to one.  Every element is written and read back, so a buffer
// shorter than asked for is caught (by the sanitizer in the test build).
TEST(LargeBuffer, HoldsWhatIsAskedForAlignedFromAHugePageOn) {
    constexpr size_t kHuge = size_t{2} << 20;
    for (const size_t n : {size_t{1}, size_t{4097}, kHuge / 2 - 1, kHuge / 2, kHuge + 3}) {
        SCOPED_TRACE(n);
        seis::LargeArray<int16_t> a = seis::large_array<int16_t>(n);
        ASSERT_NE(a.get(), nullptr);
        if (n * sizeof(int16_t) >= kHuge) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.get()) % kHuge, 0u);
        }
        for (size_t i = 0; i < n; ++i) a[i] = static_cast<int16_t>(i * 7);
        int64_t sum = 0;
        int64_t want = 0;
        for (size_t i = 0; i < n; ++i) {
            sum += a[i];
            want += static_cast<int16_t>(i * 7);
        }
        EXPECT_EQ(sum, want);
    }
}

}  // namespace
