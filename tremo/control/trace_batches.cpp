#include "tremo/control/trace_batches.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "tremo/control/print.h"
#include "tremo/control/process.h"
#include "tremo/data/trace.h"

namespace {

// About this many bytes of samples per batch, within these trace counts:
// small batches stay in the cache from one stage to the next and have few
// pages to fault in.
constexpr size_t kBatchBytes = size_t{256} << 10;
constexpr size_t kMinBatch = 8;
constexpr size_t kMaxBatch = 1024;
// Three batches are in flight: one read, one worked, one written.
constexpr size_t kBatches = 3;
constexpr long kSlots = static_cast<long>(kBatches);

// Operations [first, last) of the process table: the per-trace run.
struct Segment {
    int first = 0;
    int last = 0;
};

// The first run of per-trace operations after the input.
Segment find_segment(const RunContext& ctx, const Phase& ph) {
    int i = ph.start_index + 1;
    while (i < ph.end_index && !process_at(ctx, i)->per_trace()) ++i;
    Segment s{i, i};
    while (s.last < ph.end_index && process_at(ctx, s.last)->per_trace()) ++s.last;
    return s;
}

bool batchable(const RunContext& ctx, const Phase& ph, const Segment& seg) {
    if (ctx.threads <= 1 || seg.first >= seg.last) return false;
    bool changes = false;
    for (int i = seg.first; i < seg.last; ++i)
        changes = changes || process_at(ctx, i)->changes_run_params();
    // The operations before the run read the run parameters as the traces
    // before theirs left them: with a resampling in the run that holds only
    // for the input, which reads none that a resampling changes.
    if (changes && seg.first != ph.start_index + 1) return false;
    for (int i = ph.start_index; i < ph.end_index; ++i) {
        const InputUse use = process_at(ctx, i)->input_use();
        if (use == InputUse::kReadsAgain) return false;
        // A sort chooses the trace the input reads next: it must come
        // before the traces read ahead.
        if (i >= seg.last && use == InputUse::kChoosesNext) return false;
    }
    return true;
}

// One trace in flight: as the operations before the run gave it, as the
// run's work left it, the run parameters before and after the work, and the
// messages written while it was read.
struct Flight {
    std::unique_ptr<ProcTrace> in, out;
    RunParams start, end;
    MessageLog log;
    bool detour = false;
};

struct Batch {
    std::vector<Flight> traces;
    size_t count = 0;
    MessageLog tail;                 // messages after the last trace read
    std::optional<pcodetype> abort;  // the input ended the run after them
};

RunParams& params(RunContext& ctx) {
    return ctx;
}

class BatchedLoop {
  public:
    BatchedLoop(RunContext& run, const Phase& phase, const Segment& segment)
        : ctx(run), ph(phase), seg(segment), threads(run.threads) {
        const int16_t n = ctx.trace->sample_size;
        const size_t bytes =
            static_cast<size_t>(std::max<int>(n, 1)) * 2 + static_cast<size_t>(seis::kHeaderBytes);
        size = std::clamp(kBatchBytes / bytes, kMinBatch, kMaxBatch);
        batches.resize(kBatches);
        for (Batch& b : batches) {
            b.traces.resize(size);
            for (Flight& f : b.traces) {
                f.in = std::make_unique<ProcTrace>(n, Unlisted{});
                f.out = std::make_unique<ProcTrace>(n, Unlisted{});
            }
        }
        for (unsigned w = 0; w < threads; ++w) {
            auto c = std::make_unique<RunContext>();
            c->cur_phase = ctx.cur_phase;
            c->cur_repeatshot = ctx.cur_repeatshot;
            c->dead_trace_delete_flag = ctx.dead_trace_delete_flag;
            c->outf_auts_absent = ctx.outf_auts_absent;
            c->threads = threads;
            c->worker = w;
            workers.push_back(std::move(c));
        }
        // Workers use scratch sets 0 to threads - 1; the thread that takes
        // the traces in order uses the last.
        for (int i = ph.start_index; i < ph.end_index; ++i)
            process_at(ctx, i)->prepare_workers(threads + 1, kBatches * size);
        ctx.worker = threads;
    }

    ~BatchedLoop() {
        ctx.worker = 0;
        ctx.slot = 0;
    }

    // Batch k is worked while batch k - 1 is written and batch k + 1 read,
    // as seis::run_pipeline does, by threads that live for the whole loop:
    // this one and threads - 2 workers beside it work, and one more reads
    // and writes and then takes traces of the batch too, so that there are
    // as many threads as cores and none waits on a core for another (the
    // traces are taken one at a time, whoever takes them).  Every step ends
    // at a barrier; an error of reading or writing, else of the work, is
    // thrown here once every thread has stopped.
    void run() {
        if (!read(batches[0])) return;
        const unsigned helper = threads - 1;  // the reading and writing thread's worker
        std::barrier step(static_cast<std::ptrdiff_t>(threads));
        long k = 0;
        bool more = false, stop = false;
        std::exception_ptr io_error;
        std::vector<std::exception_ptr> work_errors(threads);
        std::vector<std::thread> others;
        auto share = [&](unsigned w) {
            try {
                work(static_cast<int>(k % kSlots), w);
            } catch (...) {
                work_errors[w] = std::current_exception();
            }
        };
        for (unsigned w = 1; w < helper; ++w)
            others.emplace_back([&, w] {
                for (;;) {
                    step.arrive_and_wait();
                    if (stop) return;
                    share(w);
                    step.arrive_and_wait();
                }
            });
        others.emplace_back([&] {
            for (;;) {
                step.arrive_and_wait();
                if (stop) return;
                try {
                    if (k > 0) write(static_cast<int>((k - 1) % kSlots));
                    more = read(batches[static_cast<size_t>((k + 1) % kSlots)]);
                } catch (...) {
                    io_error = std::current_exception();
                    more = false;
                }
                if (!io_error) share(helper);
                step.arrive_and_wait();
            }
        });
        for (;; ++k) {
            next_trace = 0;
            step.arrive_and_wait();
            share(0);
            step.arrive_and_wait();
            bool failed = io_error != nullptr;
            for (const auto& e : work_errors) failed = failed || e != nullptr;
            if (failed || !more) break;
        }
        stop = true;
        step.arrive_and_wait();
        for (auto& t : others) t.join();
        if (io_error) std::rethrow_exception(io_error);
        for (const auto& e : work_errors)
            if (e) std::rethrow_exception(e);
        write(static_cast<int>(k % kSlots));
    }

  private:
    // Runs the operations before the per-trace run until the batch is full
    // or the input ends; false when there was nothing more at all.
    bool read(Batch& b) {
        b.count = 0;
        b.tail.clear();
        b.abort.reset();
        if (input_ended) return false;
        MessageLog pending;
        try {
            MessageModeScope mode(MessageMode::kLogged, &pending);
            ctx.slot = 0;
            while (b.count < size) {
                const Next next = run_operations(ctx, ph.start_index, seg.first);
                if (next == Next::kEndOfData) {
                    input_ended = true;
                    break;
                }
                if (next == Next::kHold) continue;
                Flight& f = b.traces[b.count++];
                f.in->take_from(*ctx.trace);
                f.start = params(ctx);
                std::swap(f.log, pending);
                pending.clear();
            }
        } catch (const RunAborted& a) {
            b.abort = a.pcode;
            input_ended = true;
        }
        std::swap(b.tail, pending);
        return b.count > 0 || !b.tail.empty() || b.abort;
    }

    // Worker w's share of the batch in slot: traces taken one at a time.
    void work(int slot, unsigned w) {
        Batch& b = batches[static_cast<size_t>(slot)];
        MessageModeScope mode(MessageMode::kWorker);
        RunContext& wctx = *workers[w];
        for (size_t i; (i = next_trace.fetch_add(1)) < b.count;)
            work_on(wctx, b.traces[i], static_cast<size_t>(slot) * size + i);
    }

    void work_on(RunContext& wctx, Flight& f, size_t slot) {
        f.out->copy_from(*f.in);
        params(wctx) = f.start;
        wctx.trace = f.out.get();
        wctx.slot = slot;
        f.detour = false;
        try {
            for (int i = seg.first; i < seg.last && !f.detour; ++i) {
                Process* p = process_at(ctx, i);
                if (p->proc(wctx) != Next::kGoOn) f.detour = true;
                if (p->use_working_space()) f.out->update_data();
            }
        } catch (const TraceDetour&) {
            f.detour = true;
        }
        f.end = params(wctx);
    }

    void write(int slot) {
        Batch& b = batches[static_cast<size_t>(slot)];
        MessageModeScope mode(MessageMode::kOrdered);
        for (size_t i = 0; i < b.count; ++i) {
            Flight& f = b.traces[i];
            f.log.replay();
            ctx.slot = static_cast<size_t>(slot) * size + i;
            Next next = Next::kGoOn;
            if (f.detour || !(f.start == params(ctx))) {
                // In its place, one trace at a time: the message is written,
                // or the run parameters are the ones the traces before left.
                ctx.trace->copy_from(*f.in);
                next = run_operations(ctx, seg.first, seg.last);
            } else {
                params(ctx) = f.end;
                ctx.trace->take_from(*f.out);
                for (int k = seg.first; k < seg.last; ++k) process_at(ctx, k)->proc_in_order(ctx);
            }
            ctx.slot = 0;
            if (next == Next::kGoOn) next = run_operations(ctx, seg.last, ph.end_index);
            if (next == Next::kEndOfData)
                fatal(CODE_ERROR, "run_in_batches: the phase ended after its input was read");
        }
        b.tail.replay();
        if (b.abort) throw RunAborted{*b.abort};
    }

    RunContext& ctx;
    const Phase& ph;
    const Segment seg;
    const unsigned threads;
    size_t size = kMinBatch;
    std::vector<Batch> batches;
    std::vector<std::unique_ptr<RunContext>> workers;
    std::atomic<size_t> next_trace{0};  // next trace of the batch being worked
    bool input_ended = false;
};

}  // namespace

bool run_in_batches(RunContext& ctx, const Phase& ph) {
    const Segment seg = find_segment(ctx, ph);
    if (!batchable(ctx, ph, seg)) return false;
    std::optional<pcodetype> aborted;
    {
        BatchedLoop loop(ctx, ph, seg);
        try {
            loop.run();
        } catch (const RunAborted& a) {
            aborted = a.pcode;
        }
    }
    // Every other thread has ended: the run ends here as it would have in
    // one thread.
    if (aborted) abort_processing(*aborted);
    return true;
}
