// The sort table: one entry per trace, linked into records ordered by a
// record key, the traces of each record linked in the order of a trace key.
// It holds keys, links and input-file positions only; trace data are never
// held.  Record keys are 16-bit header values; trace keys are header values
// or counts of traces, and links and positions count traces, so these are
// 32-bit: a table holds as many traces as memory allows.
//
// Entry 0 is the head and entry 1 the tail (record key 32767); traces take
// the numbers 2, 3, ... in insertion order.  The trace chain (nexttrace_index
// from the head) passes every trace once, record after record, and ends at
// the tail.  The last trace of each record is its representative:
// nextrec_index of a representative (and of the head) is the next record's
// representative, of every other trace 0.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

class SortTable {
  public:
    static constexpr int HEAD = 0;
    static constexpr int TAIL = 1;
    static constexpr int16_t TAIL_KEY = 32767;  // record keys must lie below it
    static constexpr int32_t END_MARK = -32768;
    static constexpr int32_t MAX_TRACES = INT32_MAX - 2;  // head and tail included

    explicit SortTable(unsigned size);
    ~SortTable();
    SortTable(const SortTable&) = delete;
    SortTable& operator=(const SortTable&) = delete;

    // Inserts one trace; returns its entry number.
    int primary_sort(int record, int trace);
    int primary_sort(int record, int trace, int traceoffset);
    // Traces of the record that follows entry i (the head or a representative).
    int foldcount(int i) const;
    int maxfold() const;
    // Orders the traces of every record by trace key: increasing for 1,
    // decreasing otherwise.  Equal keys come out in reverse entry order.
    void secondary_sort(int trace_direction);
    void list_sortable() const;

    // Rebuilds the record chain from the trace chain (after traces were
    // unlinked): every entry whose successor has another record key ends a
    // record.
    void clear_rec_index();
    void correct_recordindex();
    // Removes the entry after prev from the trace chain.
    void unlink_after(int prev);

    unsigned max_size;
    std::vector<int16_t> recnumber;
    std::vector<int32_t> tracenumber;
    std::vector<int32_t> nextrec_index;
    std::vector<int32_t> nexttrace_index;
    std::vector<int32_t> trace_offset;
    int32_t lastindex;

  private:
    void trace_insert(int r, int p, int c);
    void record_insert(int r, int p);
    void mergesort(int direction, int n);
    void rearrange(int k, int nfold);

    // The representative of every record by key, so that an insertion finds
    // its place in the record chain in logarithmic time; rebuilt from the
    // chain when an operation that moves representatives left it stale.
    void index_records();
    std::map<int16_t, int32_t> representative;
    bool representative_stale = false;

    // Work arrays of secondary_sort.
    std::vector<int32_t> index, list, w, ww;
};

// Whether a record key can be entered with a direction (1: as it is,
// otherwise negated): the stored key must lie from -32768 to 32766.
bool record_key_fits(long key, int direction);
