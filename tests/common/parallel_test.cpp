/*
 * Runs parallel_for and run_pipeline with small counting lambdas at several thread counts, and
 * checks how the thread count is taken from the environment. Pieces record what they were given in
 * atomics or under a mutex, and the test compares the tally once the call has returned. Kernel
 * thread numbers tell the caller from the kept threads. A pipeline is given three steps that take
 * a slot number: the first fills the slot and returns false at the end, the second changes it, the
 * third takes the result out.
 */
#include "common/parallel.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// The kernel's number of the calling thread: never the same for two
// threads alive in one process, and not handed out again soon after one ends.
long thread_number() {
    return static_cast<long>(syscall(SYS_gettid));
}

// Tasks run in this thread so far (counts across calls when threads are kept).
thread_local int tasks_here = 0;

// Sets an environment variable for the scope of a test.
class EnvSetting {
  public:
    EnvSetting(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string, as the pointer from getenv may not outlast the
        // setenv below. A variable that was not set leaves old_ without a value, which differs
        // from one set to empty text.
        if (const char* old = std::getenv(name)) old_ = old;
        // A null value unsets the variable, so a test can tell "not set" from "set to nothing".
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
    // Kept as a pointer, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(ThreadCount, SettingTable) {
    struct Case {
        const char* value;
        unsigned expected;  // 0: refused
    } cases[] = {{"1", 1},  {"2", 2},  {"64", 64}, {"0", 0},  {"65", 0},
                 {"-1", 0}, {"2x", 0}, {" 2", 0},  {"abc", 0}};
    // 64 is the highest value accepted and 65 is refused. "2x" and " 2" must fail although a
    // number can be read from part of them, so the whole text has to be digits.
    for (const auto& c : cases) {
        EnvSetting env("SEIS_THREADS", c.value);
        if (c.expected == 0) {
            // A bad setting shows in two ways: thread_count() throws, and thread_setting_error()
            // returns a text that names the variable.
            EXPECT_THROW(seis::thread_count(), std::invalid_argument) << '"' << c.value << '"';
            EXPECT_NE(seis::thread_setting_error().find("SEIS_THREADS"), std::string::npos);
        } else {
            EXPECT_EQ(seis::thread_count(), c.expected) << c.value;
            EXPECT_EQ(seis::thread_setting_error(), "");
        }
    }
    // Unset or empty: the cores of the machine.
    const unsigned cores = std::thread::hardware_concurrency();
    // The cast gives both list elements the same type; a bare nullptr beside a literal would not
    // compile here.
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        EnvSetting env("SEIS_THREADS", value);
        // hardware_concurrency may return 0 when it cannot tell, and then one thread is expected.
        // Otherwise the cores count, up to kMaxThreads.
        EXPECT_EQ(seis::thread_count(), cores == 0 ? 1u : std::min(cores, seis::kMaxThreads));
        EXPECT_EQ(seis::thread_setting_error(), "");
    }
}

TEST(ParallelFor, EveryIndexExactlyOnceInContiguousPieces) {
    for (std::size_t n : {0u, 1u, 2u, 7u, 1000u}) {
        for (unsigned threads : {1u, 2u, 3u, 8u}) {
            // The counters are atomic so that an index handed to two pieces is counted as 2 rather
            // than being a data race.
            std::vector<std::atomic<int>> seen(n);
            std::atomic<unsigned> pieces{0};
            seis::parallel_for(
                n,
                [&](std::size_t b, std::size_t e) {
                    // No piece may be empty. With nothing to do, the function must not be called
                    // at all.
                    ASSERT_LT(b, e);
                    ++pieces;
                    for (std::size_t i = b; i < e; ++i) ++seen[i];
                },
                threads);
            for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(seen[i].load(), 1) << n << " " << i;
            // There are never more pieces than indices: 1000 indices on 8 threads make 8 pieces, 2
            // on 8 make 2, and 0 make none.
            EXPECT_EQ(pieces.load(), std::min<std::size_t>(n, threads));
        }
    }
}

// Four indices on four threads give pieces of one index, so b is the piece's number. Piece 2
// throws and the other three count themselves; finding 3 right after the throw shows that the call
// waited for them.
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
            // Three elements, because the slot numbers the pipeline passes are used as indices
            // here and must stay within 0 to 2.
            int slot_value[3] = {0, 0, 0};
            std::atomic<int> busy[3] = {0, 0, 0};
            // A plain int, which relies on the reading step never running in two threads at once.
            int next = 0;
            std::vector<int> out;
            seis::run_pipeline({[&](int s) {
                                    // Returns before the slot is marked busy, so the call that
                                    // ends the input leaves no slot taken. With 0 batches this is
                                    // the first call, and nothing is written.
                                    if (next == batches) return false;
                                    // The mark stays from reading until the write has finished. An
                                    // old value other than 0 means the slot was handed out again
                                    // too early.
                                    EXPECT_EQ(busy[s]++, 0);
                                    slot_value[s] = ++next;
                                    return true;
                                },
                                [&](int s) { slot_value[s] *= 2; },
                                [&](int s) {
                                    out.push_back(slot_value[s]);
                                    // Released last: the value must be out of the slot before the
                                    // next read may fill it.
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
        // The reading would go on for 100 batches, so only the exception from the third write can
        // end the loop this early.
        EXPECT_THROW(seis::run_pipeline({[&](int) { return ++read <= 100; }, [](int) {},
                                         [&](int) {
                                             if (++written == 3)
                                                 throw std::runtime_error("disk full");
                                         }},
                                        threads),
                     std::runtime_error);
        EXPECT_EQ(written, 3);
        // When the third write fails, its batch still holds one of the three slots. The other two
        // can hold batches 4 and 5 at most, hence 5 reads.
        EXPECT_LE(read, 5) << threads;
    }
}

TEST(ParallelFor, PiecesAreContiguousAndEvenWithinOne) {
    for (std::size_t n : {2u, 5u, 64u, 1001u}) {
        for (unsigned threads : {2u, 3u, 7u}) {
            std::mutex m;
            std::vector<std::pair<std::size_t, std::size_t>> got;
            seis::parallel_for(
                n,
                [&](std::size_t b, std::size_t e) {
                    // Pieces run at the same time and share the vector, so each append needs the
                    // lock.
                    std::lock_guard<std::mutex> lock(m);
                    got.emplace_back(b, e);
                },
                threads);
            // Pieces arrive in any order; sorting by start lets neighbours be compared.
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got.size(), std::min<std::size_t>(n, threads));
            EXPECT_EQ(got.front().first, 0u);
            EXPECT_EQ(got.back().second, n);
            std::size_t lo = n, hi = 0;
            for (std::size_t k = 0; k < got.size(); ++k) {
                if (k > 0) {
                    // Together with the start at 0 and the end at n, this rules out gaps and
                    // overlaps.
                    EXPECT_EQ(got[k].first, got[k - 1].second);
                }
                lo = std::min(lo, got[k].second - got[k].first);
                hi = std::max(hi, got[k].second - got[k].first);
            }
            // 1001 indices on 3 threads give lengths 334, 334 and 333, so longest and shortest
            // differ by one; 1001 on 7 gives 143 each.
            EXPECT_LE(hi - lo, 1u) << n << " in " << threads;
        }
    }
}

// Every piece waits until all have started: they must run at once, the
// first in the caller, the others each in a thread of its own.
TEST(ParallelFor, PiecesRunAtOnceTheFirstInTheCaller) {
    for (unsigned threads : {2u, 3u, 5u}) {
        std::atomic<unsigned> started{0};
        std::mutex m;
        std::set<long> ids;
        long first_id = 0;
        seis::parallel_for(
            threads,
            [&](std::size_t b, std::size_t) {
                {
                    // The lock ends with this block, before the wait. Held longer, it would keep
                    // the other pieces from reaching ++started.
                    std::lock_guard<std::mutex> lock(m);
                    ids.insert(thread_number());
                    if (b == 0) first_id = thread_number();
                }
                ++started;
                // The limit lets the test end if the pieces do not overlap; without it the first
                // piece would wait forever.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (started.load() < threads && std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();
            },
            threads);
        EXPECT_EQ(started.load(), threads);
        // While all pieces wait for each other no thread can take a second one, so there must be
        // as many thread numbers as pieces.
        EXPECT_EQ(ids.size(), threads);
        EXPECT_EQ(first_id, thread_number());
    }
}

// Two pieces throw, one is slow: the exception of the first piece that
// threw comes out, and only after the slow piece has ended.
TEST(ParallelFor, TheFirstPiecesExceptionAfterEveryPieceEnded) {
    // Piece 3 throws at once and piece 1 about 20 ms later, yet "piece 1" is expected: the lowest
    // piece counts, not the earliest throw. Piece 2 takes 100 ms and must have ended by then too.
    std::atomic<bool> slow_done{false};
    try {
        seis::parallel_for(
            4,
            [&](std::size_t b, std::size_t) {
                if (b == 2) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    slow_done = true;
                }
                if (b == 3) throw std::runtime_error("piece 3");
                if (b == 1) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    throw std::runtime_error("piece 1");
                }
            },
            4);
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "piece 1");
        EXPECT_TRUE(slow_done.load());
    }
    // The threads are usable after it.
    std::atomic<int> sum{0};
    seis::parallel_for(
        10, [&](std::size_t b, std::size_t e) { sum += int(e - b); }, 4);
    EXPECT_EQ(sum.load(), 10);
}

// parallel_for and run_pipeline called from pieces and from the pipeline's
// reading and writing: every index once, batches in order, no deadlock;
// a nested parallel_for on a kept thread runs its pieces in that thread.
TEST(ParallelFor, NestedCallsFinish) {
    constexpr std::size_t kOuter = 4, kInner = 10;
    // Outer index o and inner index i share one row of 40 counters: o = 2 and i = 3 count in
    // seen[23].
    std::vector<std::atomic<int>> seen(kOuter * kInner);
    std::atomic<int> inner_elsewhere{0};
    // One list for each outer index, written by that index's own pipeline, so no lock is needed.
    std::vector<int> pipeline_out[kOuter];
    seis::parallel_for(
        kOuter,
        [&](std::size_t b, std::size_t e) {
            for (std::size_t o = b; o < e; ++o) {
                const long outer_id = thread_number();
                seis::parallel_for(
                    kInner,
                    [&](std::size_t ib, std::size_t ie) {
                        // Outer index 0 is left out because it runs in the calling thread, not on
                        // a kept one.
                        if (o != 0 && thread_number() != outer_id) ++inner_elsewhere;
                        for (std::size_t i = ib; i < ie; ++i) ++seen[o * kInner + i];
                    },
                    3);
                int next = 0, value[3] = {};
                // The sixth call stores 6 but returns false, so that slot goes no further. Values
                // 1 to 5 come out as 10 to 50.
                seis::run_pipeline({[&](int s) { return (value[s] = ++next) <= 5; },
                                    [&](int s) {
                                        seis::parallel_for(
                                            2, [&](std::size_t, std::size_t) {}, 2);
                                        value[s] *= 10;
                                    },
                                    [&](int s) { pipeline_out[o].push_back(value[s]); }},
                                   2);
            }
        },
        kOuter);
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].load(), 1) << i;
    EXPECT_EQ(inner_elsewhere.load(), 0);
    for (const auto& out : pipeline_out) EXPECT_EQ(out, (std::vector<int>{10, 20, 30, 40, 50}));
    // Reading and writing call parallel_for too.
    int next = 0, value[3] = {};
    std::vector<int> out;
    seis::run_pipeline({[&](int s) {
                            std::atomic<int> n{0};
                            seis::parallel_for(
                                6, [&](std::size_t b, std::size_t e) { n += int(e - b); }, 3);
                            // n is 6 whatever the split, so the batches carry 7, 8, 9 and 10; the
                            // fifth call returns false.
                            value[s] = ++next + n;
                            return next <= 4;
                        },
                        [&](int) {},
                        [&](int s) {
                            seis::parallel_for(
                                3, [&](std::size_t, std::size_t) {}, 3);
                            out.push_back(value[s]);
                        }},
                       2);
    EXPECT_EQ(out, (std::vector<int>{7, 8, 9, 10}));
}

// Many calls in a row: every one complete, and the same few threads do the
// work of all of them rather than a new thread for each.
TEST(ParallelFor, ManyCallsReuseTheSameThreads) {
    constexpr int kCalls = 3000;
    for (unsigned threads : {2u, 3u}) {
        std::set<long> ids;
        int most_tasks = 0;
        std::mutex m;
        long total = 0;
        for (int call = 0; call < kCalls; ++call) {
            std::atomic<long> sum{0};
            seis::parallel_for(
                100,
                [&](std::size_t b, std::size_t e) {
                    for (std::size_t i = b; i < e; ++i) sum += long(i);
                    // The piece that starts at 0 runs in the caller. Leaving it out makes ids hold
                    // the other threads alone.
                    if (b == 0) return;
                    std::lock_guard<std::mutex> lock(m);
                    ids.insert(thread_number());
                    // tasks_here belongs to the thread and lives on between calls, so a kept
                    // thread's count grows while a new thread would start from 0.
                    most_tasks = std::max(most_tasks, ++tasks_here);
                },
                threads);
            total += sum.load();
        }
        // The numbers 0 to 99 add up to 4950 in each call, so a lost or doubled index changes the
        // total.
        EXPECT_EQ(total, long{kCalls} * 4950);
        EXPECT_EQ(ids.size(), threads - 1);
        // With 3 threads, 6000 pieces fall to two kept threads, so one of them has done at least
        // 3000.
        EXPECT_GE(most_tasks, kCalls);
    }
    // A pipeline's reading and writing and its pieces share the kept threads.
    std::set<long> ids;
    std::mutex m;
    const long caller = thread_number();
    for (int run = 0; run < 200; ++run) {
        int next = 0;
        auto note = [&] {
            // Work done in the caller does not count, so ids holds kept threads only.
            if (thread_number() == caller) return;
            std::lock_guard<std::mutex> lock(m);
            ids.insert(thread_number());
        };
        seis::run_pipeline({[&](int) {
                                note();
                                return ++next <= 4;
                            },
                            [&](int) {
                                seis::parallel_for(
                                    2, [&](std::size_t, std::size_t) { note(); }, 2);
                            },
                            [&](int) { note(); }},
                           2);
    }
    EXPECT_GE(ids.size(), 1u);
    // Two hundred runs may use no more than two kept threads in all; a new thread for each run
    // would give far more numbers.
    EXPECT_LE(ids.size(), 2u);
}

}  // namespace
