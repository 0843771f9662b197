#include "common/parallel.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <semaphore>
#include <stdexcept>
#include <thread>
#include <vector>

namespace seis {

namespace {

// Parses SEIS_THREADS; 0 when it is not a whole number in range.
unsigned parse_threads(const char* text) {
    if (!text || *text < '0' || *text > '9') return 0;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < 1 || v > static_cast<long>(kMaxThreads)) return 0;
    return static_cast<unsigned>(v);
}

}  // namespace

std::string thread_setting_error() {
    const char* text = std::getenv("SEIS_THREADS");
    if (!text || !*text || parse_threads(text) != 0) return {};
    return "SEIS_THREADS must be a whole number from 1 to " + std::to_string(kMaxThreads) +
           ", not \"" + text + "\"";
}

unsigned thread_count() {
    if (const char* text = std::getenv("SEIS_THREADS"); text && *text) {
        const unsigned n = parse_threads(text);
        if (n == 0) throw std::invalid_argument(thread_setting_error());
        return n;
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : (cores > kMaxThreads ? kMaxThreads : cores);
}

namespace {

// The threads that run the pieces and the pipeline's reading and writing:
// started when first needed and kept for the life of the process, so that a
// batch costs a wake-up rather than a thread start.  A task is given to an
// idle thread, or to a new one when none is idle, so every task starts at
// once and none waits for another (no deadlock whatever the nesting); the
// pool grows only to the most tasks ever running at the same time.
class ThreadPool {
  public:
    // Something a caller waits for: tasks count down as they end.
    class Group {
      public:
        explicit Group(std::size_t tasks) : pending_(tasks) {}
        void done() {
            // Notified under the lock: the waiter cannot return (and end the
            // group) before this thread has let go of it.
            std::lock_guard<std::mutex> lock(m_);
            if (--pending_ == 0) cv_.notify_one();
        }
        void wait() {
            std::unique_lock<std::mutex> lock(m_);
            cv_.wait(lock, [&] { return pending_ == 0; });
        }

      private:
        std::mutex m_;
        std::condition_variable cv_;
        std::size_t pending_;
    };

    // Runs task(arg) on a thread of the pool; group->done() once it has ended.
    // The task catches its own exceptions.
    void start(void (*task)(void*), void* arg, Group* group) {
        Worker* w = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_);
            if (!idle_.empty()) {
                w = idle_.back();
                idle_.pop_back();
            } else {
                workers_.push_back(std::make_unique<Worker>());
                w = workers_.back().get();
                w->thread = std::thread([this, w] { serve(*w); });
            }
        }
        w->job = {task, arg, group};
        w->go.release();
    }

    // Every thread told to stop and joined, so none is left running at exit.
    // A thread that ends the process itself (exit from a task) is let go.
    ~ThreadPool() {
        std::vector<std::unique_ptr<Worker>> all;
        {
            std::lock_guard<std::mutex> lock(m_);
            all.swap(workers_);
        }
        for (auto& w : all) {
            if (w->thread.get_id() == std::this_thread::get_id()) {
                // This thread is ending the process: it keeps its Worker.
                w->thread.detach();
                (void)w.release();
                continue;
            }
            w->stop_requested = true;
            w->go.release();
        }
        for (auto& w : all)
            if (w) w->thread.join();
    }

    static ThreadPool& instance() {
        static ThreadPool pool;
        return pool;
    }

    // True in a thread of the pool: a nested call runs in it.
    static bool in_worker() { return in_worker_; }

  private:
    struct Job {
        void (*task)(void*) = nullptr;
        void* arg = nullptr;
        Group* group = nullptr;
    };
    struct Worker {
        std::thread thread;
        std::binary_semaphore go{0};
        Job job;
        bool stop_requested = false;
    };

    void serve(Worker& w) {
        in_worker_ = true;
        for (;;) {
            w.go.acquire();
            if (w.stop_requested) return;
            const Job job = w.job;
            job.task(job.arg);
            // Idle again before the caller hears of the end: the caller's
            // next call finds this thread rather than starting another.
            {
                std::lock_guard<std::mutex> lock(m_);
                idle_.push_back(&w);
            }
            job.group->done();
        }
    }

    std::mutex m_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<Worker*> idle_;
    static thread_local bool in_worker_;
};

thread_local bool ThreadPool::in_worker_ = false;

}  // namespace

void parallel_for(std::size_t n, const std::function<void(std::size_t, std::size_t)>& fn,
                  unsigned threads) {
    if (n == 0) return;
    const std::size_t pieces = std::min<std::size_t>(threads == 0 ? 1 : threads, n);
    if (pieces == 1) {
        fn(0, n);
        return;
    }
    struct Piece {
        const std::function<void(std::size_t, std::size_t)>* fn;
        std::size_t begin, end;
        std::exception_ptr error;
        static void run(void* arg) {
            auto* p = static_cast<Piece*>(arg);
            try {
                (*p->fn)(p->begin, p->end);
            } catch (...) {
                p->error = std::current_exception();
            }
        }
    };
    std::vector<Piece> each(pieces);
    for (std::size_t p = 0; p < pieces; ++p)
        each[p] = {&fn, n * p / pieces, n * (p + 1) / pieces, nullptr};
    if (ThreadPool::in_worker()) {
        // Called from a piece or a stage already on a thread of the pool:
        // the same pieces, one after the other in this thread.
        for (Piece& p : each) Piece::run(&p);
    } else {
        ThreadPool& pool = ThreadPool::instance();
        ThreadPool::Group group(pieces - 1);
        for (std::size_t p = 1; p < pieces; ++p) pool.start(&Piece::run, &each[p], &group);
        Piece::run(&each[0]);
        group.wait();
    }
    for (const Piece& p : each)
        if (p.error) std::rethrow_exception(p.error);
}

void run_pipeline(const PipelineStages& stages, unsigned threads) {
    if (threads <= 1 || ThreadPool::in_worker()) {
        while (stages.read(0)) {
            stages.work(0);
            stages.write(0);
        }
        return;
    }
    if (!stages.read(0)) return;
    // The previous batch is written and the next one read, on a thread of
    // the pool, while this one is computed.
    struct Io {
        const PipelineStages* stages;
        long k = 0;
        bool more = false;
        std::exception_ptr write_error, read_error;
        static void run(void* arg) {
            auto* io = static_cast<Io*>(arg);
            try {
                if (io->k > 0) io->stages->write(static_cast<int>((io->k - 1) % 3));
            } catch (...) {
                io->write_error = std::current_exception();
                return;
            }
            try {
                io->more = io->stages->read(static_cast<int>((io->k + 1) % 3));
            } catch (...) {
                io->read_error = std::current_exception();
            }
        }
    };
    ThreadPool& pool = ThreadPool::instance();
    for (long k = 0;; ++k) {
        const int current = static_cast<int>(k % 3);
        Io io{&stages, k, false, nullptr, nullptr};
        std::exception_ptr work_error;
        ThreadPool::Group group(1);
        pool.start(&Io::run, &io, &group);
        try {
            stages.work(current);
        } catch (...) {
            work_error = std::current_exception();
        }
        group.wait();
        for (auto& e : {io.write_error, work_error, io.read_error})
            if (e) std::rethrow_exception(e);
        if (!io.more) {
            stages.write(current);
            return;
        }
    }
}

}  // namespace seis
