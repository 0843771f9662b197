// The sort table and the walk of the input in its order.
#include "tremo/geometry/sortable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/traces.h"
#include "tremo/data/inpf.h"
#include "tremo/data/params.h"
#include "tremo/data/trace.h"
#include "tremo/geometry/tracesort.h"

namespace {

using Pair = std::pair<int, int>;  // record key : trace key

// Follows the trace links from HEAD until TAIL and pairs up the keys of each entry on the way.
// HEAD and TAIL are markers without a trace, so neither shows up in the result.
std::vector<Pair> chain(const SortTable& t) {
    std::vector<Pair> v;
    for (int e = t.nexttrace_index[SortTable::HEAD]; e != SortTable::TAIL; e = t.nexttrace_index[e])
        v.push_back({t.recnumber[e], t.tracenumber[e]});
    return v;
}

// Records found by following the record links, with their traces.
std::vector<std::vector<int>> records(const SortTable& t) {
    std::vector<std::vector<int>> out;
    std::vector<int> cur;
    for (int e = t.nexttrace_index[SortTable::HEAD]; e != SortTable::TAIL;
         e = t.nexttrace_index[e]) {
        cur.push_back(t.tracenumber[e]);
        // A nonzero record link marks the last trace of a record, so the group collected so far is
        // closed here. TAIL, the link of the final record, must be nonzero as well, or that record
        // would never be pushed.
        if (t.nextrec_index[e] != 0) {
            out.push_back(cur);
            cur.clear();
        }
    }
    // Traces left over here would mean that the last entry of the chain has no record link.
    EXPECT_TRUE(cur.empty());
    return out;
}

// Record keys 5, 5, 3, 7, 3 with trace keys 1 to 5.
void fill_example(SortTable& t) {
    int record[] = {5, 5, 3, 7, 3};
    // Entries are numbered from 2 in the order of insertion, so the five calls return 2 to 6,
    // whatever place the record key gets in the chain.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(t.primary_sort(record[i], i + 1), i + 2);
}

TEST(SortTable, PrimarySortOrdersRecordsAndKeepsInsertionOrder) {
    SortTable t(5);
    fill_example(t);
    EXPECT_EQ(chain(t), (std::vector<Pair>{{3, 3}, {3, 5}, {5, 1}, {5, 2}, {7, 4}}));
    EXPECT_EQ(records(t), (std::vector<std::vector<int>>{{3, 5}, {1, 2}, {4}}));
    // Representatives: the last trace of each record, linked in key order.
    EXPECT_EQ(t.nextrec_index[SortTable::HEAD], 6);
    EXPECT_EQ(t.nextrec_index[6], 3);
    EXPECT_EQ(t.nextrec_index[3], 5);
    EXPECT_EQ(t.nextrec_index[5], SortTable::TAIL);
    // foldcount takes the entry in front of the record it counts: HEAD gives the fold of record 3,
    // entry 6 that of record 5, and entry 3 that of record 7.
    EXPECT_EQ(t.foldcount(SortTable::HEAD), 2);
    EXPECT_EQ(t.foldcount(6), 2);
    EXPECT_EQ(t.foldcount(3), 1);
    EXPECT_EQ(t.maxfold(), 2);
}

TEST(SortTable, NewRecordInFrontOfAFullRecord) {
    SortTable t(6);
    // lastindex is read before the insertion it is passed to. It starts at 1 and grows by one per
    // call, so the trace keys become 91, 92, 93, 44, 95 and 16 and show when each trace went in.
    // Key 4 has to go in front of a record of three, and the later 9 still has to find the end of
    // that record.
    for (int k : {9, 9, 9, 4, 9, 1}) t.primary_sort(k, k * 10 + t.lastindex);
    EXPECT_EQ(records(t), (std::vector<std::vector<int>>{{16}, {44}, {91, 92, 93, 95}}));
}

// Record 2 gets its traces as 30, 10, 20 with record 1 inserted in between, so the sort has to
// reorder inside a record while the records stay in increasing order for both directions. Each
// direction starts from a fresh table.
TEST(SortTable, SecondarySortBothDirections) {
    for (int direction : {1, -1}) {
        SortTable t(6);
        t.primary_sort(2, 30);
        t.primary_sort(1, 7);
        t.primary_sort(2, 10);
        t.primary_sort(2, 20);
        t.primary_sort(4, 1);
        t.primary_sort(4, -1);
        t.secondary_sort(direction);
        if (direction == 1)
            EXPECT_EQ(records(t), (std::vector<std::vector<int>>{{7}, {10, 20, 30}, {-1, 1}}));
        else
            EXPECT_EQ(records(t), (std::vector<std::vector<int>>{{7}, {30, 20, 10}, {1, -1}}));
        // Sorting inside the records moves no trace to another one, so the largest fold is still
        // the three traces of record 2.
        EXPECT_EQ(t.maxfold(), 3);
    }
}

TEST(SortTable, EqualTraceKeysComeOutInReverseEntryOrder) {
    SortTable t(3);
    // The calls run from left to right and give a = 2, b = 3 and c = 4. Key 2 puts c first; a and
    // b tie on key 5, and the later entry b comes out ahead of a.
    int a = t.primary_sort(1, 5), b = t.primary_sort(1, 5), c = t.primary_sort(1, 2);
    t.secondary_sort(1);
    std::vector<int> order;
    for (int e = t.nexttrace_index[SortTable::HEAD]; e != SortTable::TAIL; e = t.nexttrace_index[e])
        order.push_back(e);
    EXPECT_EQ(order, (std::vector<int>{c, b, a}));
}

TEST(SortTable, ExtremeTraceKeysSortLikeAnyOther) {
    // The merge needs no fill value, so no 16-bit key is reserved.
    SortTable t(5);
    for (int k : {32767, 0, -32768, 32767, 5}) t.primary_sort(1, k);
    t.secondary_sort(1);
    EXPECT_EQ(records(t), (std::vector<std::vector<int>>{{-32768, 0, 5, 32767, 32767}}));
    // This sorts the table a second time, starting from the chain the increasing sort left behind.
    t.secondary_sort(-1);
    EXPECT_EQ(records(t), (std::vector<std::vector<int>>{{32767, 32767, 5, 0, -32768}}));
}

// The results match a key that is multiplied by the direction and must then lie between -32768 and
// 32766. With direction -1, -32767 becomes 32767, the tail's key, and -32768 becomes 32768, which
// 16 bits cannot hold, while 32767 becomes -32767 and fits.
TEST(SortTable, RecordKeysThatFit) {
    EXPECT_TRUE(record_key_fits(32766, 1));
    EXPECT_FALSE(record_key_fits(32767, 1));  // the tail's key
    EXPECT_TRUE(record_key_fits(-32768, 1));
    EXPECT_TRUE(record_key_fits(32767, -1));
    EXPECT_FALSE(record_key_fits(-32767, -1));
    EXPECT_FALSE(record_key_fits(-32768, -1));
}

TEST(SortTable, SizeOneHoldsOneTrace) {
    SortTable t(1);
    // The table has two places more than traces, for HEAD and TAIL, which is why the first trace
    // gets entry 2.
    EXPECT_EQ(t.max_size, 3u);
    EXPECT_EQ(t.primary_sort(4, 4), 2);
    EXPECT_EQ(chain(t), (std::vector<Pair>{{4, 4}}));
    EXPECT_EQ(t.maxfold(), 1);
}

TEST(SortTable, RecordChainRebuiltAfterUnlinking) {
    SortTable t(5);
    fill_example(t);                  // chain 3:3 3:5 5:1 5:2 7:4 (entries 4 6 2 3 5)
    t.unlink_after(SortTable::HEAD);  // drops 3:3
    t.unlink_after(2);                // after 5:1 drops 5:2, the record's last trace
    // Entry 3 was the representative of record 5 and is gone, while entry 2, now last in that
    // record, has no record link. The old links are therefore cleared before correct_recordindex
    // sets new ones along the shortened chain 6 2 5.
    t.clear_rec_index();
    t.correct_recordindex();
    EXPECT_EQ(records(t), (std::vector<std::vector<int>>{{5}, {1}, {4}}));
}

// 50,000 traces (more than 16-bit links can count) with random record and
// trace keys, inserted in random order: records come out in increasing key
// order, traces of a record in insertion order, and after the secondary
// sort by trace key (equal keys in reverse insertion order), as a stable
// sort of the same entries says.  Representatives are each record's last.
TEST(SortTable, ManyTracesWithRandomKeysAsAStableSortOrdersThem) {
    const int n = 50000;
    SortTable t(n);
    struct Entry {
        int record, trace, entry;
    };
    std::vector<Entry> model;
    uint32_t seed = 7;
    // The fixed seed and the wrapping unsigned arithmetic give the same keys on each run. The
    // result lies between 0 and range - 1.
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
    };
    for (int i = 0; i < n; ++i) {
        const int record = next(20000) - 10000, trace = next(65536) - 32768;
        // The third argument is the position of the trace in the input. The returned entry is kept
        // in the model, so that the chain can be compared by entry even where both keys are equal.
        model.push_back({record, trace, t.primary_sort(record, trace, i)});
    }
    auto by_record = [](const Entry& a, const Entry& b) { return a.record < b.record; };
    std::stable_sort(model.begin(), model.end(), by_record);
    // Walks the chain beside the wanted order. The bound on k is asserted first, so a chain that
    // is too long or runs in a circle stops before want is read past its end; the count after the
    // loop catches one that is too short.
    auto expect_chain = [&t](const std::vector<Entry>& want) {
        size_t k = 0;
        for (int e = t.nexttrace_index[SortTable::HEAD]; e != SortTable::TAIL;
             e = t.nexttrace_index[static_cast<size_t>(e)], ++k) {
            ASSERT_LT(k, want.size());
            ASSERT_EQ(e, want[k].entry) << k;
            // An entry closes its record if nothing follows it or the next one has another record
            // key. The size is tested first, so want[k + 1] is read only where it exists.
            const bool last = k + 1 == want.size() || want[k + 1].record != want[k].record;
            ASSERT_EQ(t.nextrec_index[static_cast<size_t>(e)] != 0, last) << k;
        }
        EXPECT_EQ(k, want.size());
    };
    expect_chain(model);
    for (int direction : {1, -1}) {
        // Within a record: by trace key, equal keys latest entry first.
        std::vector<Entry> want = model;
        std::stable_sort(want.begin(), want.end(), [direction](const Entry& a, const Entry& b) {
            if (a.record != b.record) return a.record < b.record;
            if (a.trace != b.trace) return direction == 1 ? a.trace < b.trace : a.trace > b.trace;
            // The tie rule is the same for both directions. The second pass starts from a table
            // already sorted by the first, so equal keys must not merely be turned round again.
            return a.entry > b.entry;
        });
        t.secondary_sort(direction);
        SCOPED_TRACE(direction);
        expect_chain(want);
    }
    // A trace position past 32767 is kept whole.
    EXPECT_EQ(t.trace_offset[static_cast<size_t>(model.back().entry)], model.back().entry - 2);
}

// ---------------------------------------------------------------- TraceSort

class TraceSortWalk : public ::testing::Test {
  protected:
    // Six one-trace records are written with SSNs 1 to 6, and each sample holds SSN * 10 + its
    // index, so a trace can be recognised by its data as well as by its header. The global
    // cur_inputfile is set last, once the file is open.
    void SetUp() override {
        auto in = testsupport::raw_records({1, 2, 3, 4, 5, 6}, 1, 4, 1000, [](int r, int, int i) {
            return static_cast<int16_t>(r * 10 + i);
        });
        testsupport::write_traces(dir.file("in.dat"), in);
        samp = 4;
        trace = new ProcTrace(4);
        file = std::make_unique<InputFile>(dir.file("in.dat"));
        file->openfile();
        cur_inputfile = file.get();
    }
    void TearDown() override {
        // The global pointer is cleared before the file it points to is destroyed.
        cur_inputfile = nullptr;
        file.reset();
        delete trace;
        trace = nullptr;
    }
    testsupport::TempDir dir;
    std::unique_ptr<InputFile> file;
};

TEST_F(TraceSortWalk, ReadsInTableOrderAndStampsTheSortWords) {
    SortTable t(4);
    t.primary_sort(7, 0, 5);  // trace positions 5, 1, 0, 3
    t.primary_sort(3, 0, 1);
    t.primary_sort(7, 1, 0);
    t.primary_sort(3, 2, 3);
    // From here on gettrace follows the table. Record 3 comes first with positions 1 and 3, then
    // record 7 with 5 and 0; positions count from 0, so the SSNs are 2, 4, 6 and 1. The header
    // words are passed counted from 0 and stamped counted from 1: 11 becomes 12, and 18 becomes
    // 19.
    TraceSort ts(&t, 11, 18, -1);
    std::vector<int> ssn, w14, w88;
    while (file->gettrace()) {
        ssn.push_back(trace->word(92));
        EXPECT_EQ(trace->data[1], trace->word(92) * 10 + 1);
        ts.trace_sorting();
        EXPECT_EQ(trace->word(1), 1);
        EXPECT_EQ(trace->word(3), 12);
        EXPECT_EQ(trace->word(4), 19);
        EXPECT_EQ(trace->word(5), -1);
        w14.push_back(trace->word(14));
        w88.push_back(trace->word(88));
    }
    EXPECT_EQ(ssn, (std::vector<int>{2, 4, 6, 1}));
    // Word 14 counts the traces within a record and starts again at 1, while word 88 is 1 only on
    // the last trace of a record.
    EXPECT_EQ(w14, (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(w88, (std::vector<int>{0, 1, 0, 1}));
}

TEST_F(TraceSortWalk, EmptyTableReadsNothing) {
    SortTable t(1);
    TraceSort ts(&t, 85, -1, 1);
    // The input file holds six traces, but with no entry in the table the walk is at its end at
    // once.
    EXPECT_FALSE(file->gettrace());
}

TEST_F(TraceSortWalk, StackDataKeepsItsCode) {
    SortTable t(1);
    t.primary_sort(1, 1, 2);
    trace->word(1) = 2;
    TraceSort cdp(&t, 11, -1, 1);
    ASSERT_TRUE(file->gettrace());
    // Code 2 is set again after the read, so that trace_sorting finds it whatever header the read
    // brought in.
    trace->word(1) = 2;
    cdp.trace_sorting();
    EXPECT_EQ(trace->word(1), 2);
    EXPECT_FALSE(file->gettrace());  // after the last trace the input is at its end
    trace->word(1) = 2;
    // A new TraceSort on the same table starts the walk afresh, so the trace can be read again
    // although the input was at its end.
    TraceSort other(&t, 85, -1, 1);  // any other record word: sorted data
    ASSERT_TRUE(file->gettrace());
    other.trace_sorting();
    EXPECT_EQ(trace->word(1), 3);
    EXPECT_EQ(trace->word(3), 86);
}

}  // namespace
