#include "common/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Sets an environment variable for the scope of a test.
class EnvSetting {
  public:
    EnvSetting(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvSetting() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(ThreadCount, SettingTable) {
    struct Case {
        const char* value;
        unsigned expected;  // 0: refused
    } cases[] = {{"1", 1},  {"2", 2},  {"64", 64}, {"0", 0},  {"65", 0},
                 {"-1", 0}, {"2x", 0}, {" 2", 0},  {"abc", 0}};
    for (const auto& c : cases) {
        EnvSetting env("SEIS_THREADS", c.value);
        if (c.expected == 0) {
            EXPECT_THROW(seis::thread_count(), std::invalid_argument) << '"' << c.value << '"';
            EXPECT_NE(seis::thread_setting_error().find("SEIS_THREADS"), std::string::npos);
        } else {
            EXPECT_EQ(seis::thread_count(), c.expected) << c.value;
            EXPECT_EQ(seis::thread_setting_error(), "");
        }
    }
    // Unset or empty: the cores of the machine.
    const unsigned cores = std::thread::hardware_concurrency();
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        EnvSetting env("SEIS_THREADS", value);
        EXPECT_EQ(seis::thread_count(), cores == 0 ? 1u : std::min(cores, seis::kMaxThreads));
        EXPECT_EQ(seis::thread_setting_error(), "");
    }
}

TEST(ParallelFor, EveryIndexExactlyOnceInContiguousPieces) {
    for (std::size_t n : {0u, 1u, 2u, 7u, 1000u}) {
        for (unsigned threads : {1u, 2u, 3u, 8u}) {
            std::vector<std::atomic<int>> seen(n);
            std::atomic<unsigned> pieces{0};
            seis::parallel_for(
                n,
                [&](std::size_t b, std::size_t e) {
                    ASSERT_LT(b, e);
                    ++pieces;
                    for (std::size_t i = b; i < e; ++i) ++seen[i];
                },
                threads);
            for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(seen[i].load(), 1) << n << " " << i;
            EXPECT_EQ(pieces.load(), std::min<std::size_t>(n, threads));
        }
    }
}

TEST(ParallelFor, AnExceptionOfAPieceReachesTheCallerAfterAllEnd) {
    std::atomic<int> finished{0};
    EXPECT_THROW(seis::parallel_for(
                     4,
                     [&](std::size_t b, std::size_t) {
                         if (b == 2) throw std::runtime_error("piece");
                         ++finished;
                     },
                     4),
                 std::runtime_error);
    EXPECT_EQ(finished.load(), 3);
}

// A pipeline that doubles numbers: batches come out in order, each once,
// whatever the thread count, and no slot is read while it is in use.
TEST(Pipeline, BatchesInOrderAndSlotsNeverShared) {
    for (unsigned threads : {1u, 2u, 4u}) {
        for (int batches : {0, 1, 2, 3, 10}) {
            int slot_value[3] = {0, 0, 0};
            std::atomic<int> busy[3] = {0, 0, 0};
            int next = 0;
            std::vector<int> out;
            seis::run_pipeline({[&](int s) {
                                    if (next == batches) return false;
                                    EXPECT_EQ(busy[s]++, 0);
                                    slot_value[s] = ++next;
                                    return true;
                                },
                                [&](int s) { slot_value[s] *= 2; },
                                [&](int s) {
                                    out.push_back(slot_value[s]);
                                    --busy[s];
                                }},
                               threads);
            std::vector<int> expected;
            for (int i = 1; i <= batches; ++i) expected.push_back(2 * i);
            EXPECT_EQ(out, expected) << threads << " threads, " << batches << " batches";
        }
    }
}

TEST(Pipeline, AFailedWriteStopsTheLoop) {
    for (unsigned threads : {1u, 2u}) {
        int read = 0;
        int written = 0;
        EXPECT_THROW(seis::run_pipeline({[&](int) { return ++read <= 100; }, [](int) {},
                                         [&](int) {
                                             if (++written == 3)
                                                 throw std::runtime_error("disk full");
                                         }},
                                        threads),
                     std::runtime_error);
        EXPECT_EQ(written, 3);
        EXPECT_LE(read, 5) << threads;
    }
}

}  // namespace
