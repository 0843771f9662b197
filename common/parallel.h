// Both cores for per-trace work, with output that never depends on the
// thread count.
//
// Every per-trace operation is a pure function of its trace and the run's
// parameters, so splitting a batch of traces into contiguous pieces and
// running the pieces at once gives the same bytes as one thread.  The
// pipeline overlaps reading and writing with the computation; batches are
// always written in the order they were read.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace seis {

// Most threads a program runs at once.
constexpr unsigned kMaxThreads = 64;

// The thread count the programs use: SEIS_THREADS when it is set and not
// empty (1 runs everything in the calling thread, as a single-threaded
// program would), otherwise the cores of the machine.  A value that is not a whole number
// from 1 to kMaxThreads throws std::invalid_argument naming the setting.
unsigned thread_count();

// The message for a bad SEIS_THREADS, or empty when it is usable or unset;
// programs check it before any file is touched.
std::string thread_setting_error();

// Calls fn(begin, end) on contiguous pieces that cover [0, n) exactly once,
// at most `threads` pieces, each run in its own thread (the caller runs the
// first, the others run on threads kept for the life of the process and
// started only when first needed).  Returns when every piece is done; the
// exception of the first piece that threw is rethrown here after all pieces
// have ended.  Called from one of those kept threads (from a piece, or from
// a pipeline's reading or writing), it runs the same pieces one after the
// other in the calling thread.
void parallel_for(std::size_t n, const std::function<void(std::size_t, std::size_t)>& fn,
                  unsigned threads = thread_count());

// A three-stage loop over batches held in three slots (0, 1, 2) the caller
// owns.  read(slot) fills a slot and returns false when there is nothing
// more to read; work(slot) computes it (it may call parallel_for); write(slot)
// stores it.  With more than one thread, batch k+1 is read and batch k-1
// written while batch k is computed; with one thread the stages run in turn
// in the calling thread (as they also do when called from a kept thread).
// The reading and writing run on a kept thread, as parallel_for's pieces
// do.  Batches are read, computed and written in order.
// An exception from any stage stops the loop after the stages running at
// that moment end, and is rethrown (the first one, in stage order).
struct PipelineStages {
    std::function<bool(int slot)> read;
    std::function<void(int slot)> work;
    std::function<void(int slot)> write;
};
void run_pipeline(const PipelineStages& stages, unsigned threads = thread_count());

}  // namespace seis
