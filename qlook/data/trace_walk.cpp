/*
 * Runs the selected traces through a read, work and write pipeline, batch by batch. Each batch
 * stays in one slot, which read fills, work changes in place and write puts back at the index it
 * came from. The walk ends at the first trace outside the selection, at the end of the file or on
 * an error, and the result tells these apart.
 */
#include "qlook/data/trace_walk.h"

#include <array>
#include <atomic>
#include <cstring>
#include <vector>

#include "common/parallel.h"

namespace qlook {

namespace {

seis::Header header_at(const int16_t* words) {
    seis::Header h;
    std::memcpy(h.data(), words, seis::kHeaderBytes);
    return h;
}

}  // namespace

// Never returns 0, which would stop the walk from advancing. Traces of 2240 bytes give 1048576 /
// 2240 = 468 a batch.
size_t batch_for(int64_t trace_bytes) {
    constexpr int64_t kBatchBytes = int64_t{1} << 20;
    return trace_bytes <= 0 || trace_bytes >= kBatchBytes
               ? 1
               : static_cast<size_t>(kBatchBytes / trace_bytes);
}

WalkResult walk_selection(const TraceWalk& walk) {
    WalkResult r;
    const size_t words = walk.in->trace_words();
    struct Slot {
        std::vector<int16_t> data;
        int64_t first = 0;
        size_t count = 0;
    };
    // One slot for each of the three stages, so that a batch can be in each at the same time.
    std::array<Slot, 3> slots;
    int64_t next = walk.first;
    bool ended = false;
    bool stopped_by_record = false;
    seis::Header stop_header{};
    std::atomic<int64_t> counted{0};

    // The next batch: its traces up to the first that is not of the
    // selection, which ends the walk.
    auto read = [&](int s) {
        if (ended || r.write_error) return false;
        Slot& slot = slots[static_cast<size_t>(s)];
        slot.data.resize(walk.batch_traces * words);
        const int64_t n = walk.in->read_traces(next, slot.data);
        if (n <= 0) {
            r.read_error = n < 0;
            ended = true;
            return false;
        }
        r.read_any = true;
        size_t count = 0;
        while (static_cast<int64_t>(count) < n &&
               walk.selection.holds(header_at(slot.data.data() + count * words)))
            ++count;
        // The first trace outside the selection cuts the batch short; traces after it are neither
        // worked on nor written, even if they would match.
        if (static_cast<int64_t>(count) < n) {
            ended = true;
            stopped_by_record = true;
            stop_header = header_at(slot.data.data() + count * words);
        }
        slot.first = next;
        slot.count = count;
        next += n;
        // An empty batch is not passed on, so write can rely on count - 1 being valid.
        return count > 0;
    };
    auto work = [&](int s) {
        Slot& slot = slots[static_cast<size_t>(s)];
        seis::parallel_for(
            slot.count,
            [&](size_t begin, size_t end) {
                // Tallied locally and added once per range, which keeps the threads from
                // contending for the atomic on every trace.
                int64_t mine = 0;
                for (size_t t = begin; t < end; ++t) {
                    int16_t* trace = slot.data.data() + t * words;
                    seis::Header h = header_at(trace);
                    if (walk.work(h, std::span<int16_t>(trace + seis::kHeaderWords,
                                                        words - seis::kHeaderWords)))
                        ++mine;
                    // work received a copy of the header, so its changes must be copied back
                    // before the batch is written.
                    std::memcpy(trace, h.data(), seis::kHeaderBytes);
                }
                counted += mine;
            },
            walk.threads);
    };
    auto write = [&](int s) {
        if (r.write_error) return;
        const Slot& slot = slots[static_cast<size_t>(s)];
        if (!walk.out->write_traces(
                slot.first, std::span<const int16_t>(slot.data.data(), slot.count * words))) {
            r.write_error = true;
            return;
        }
        r.done += static_cast<int64_t>(slot.count);
        r.last = header_at(slot.data.data() + (slot.count - 1) * words);
        if (walk.progress) walk.progress(r.last);
    };
    seis::run_pipeline({read, work, write}, walk.threads);
    r.counted = counted.load();
    // Set only after the pipeline has finished: reading runs ahead of writing, and a later write
    // would replace r.last.
    if (stopped_by_record) r.last = stop_header;
    return r;
}

}  // namespace qlook
