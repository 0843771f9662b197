#include "common/parallel.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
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

void parallel_for(std::size_t n, const std::function<void(std::size_t, std::size_t)>& fn,
                  unsigned threads) {
    if (n == 0) return;
    const std::size_t pieces = std::min<std::size_t>(threads == 0 ? 1 : threads, n);
    if (pieces == 1) {
        fn(0, n);
        return;
    }
    std::vector<std::exception_ptr> errors(pieces);
    auto run = [&](std::size_t p) {
        const std::size_t begin = n * p / pieces;
        const std::size_t end = n * (p + 1) / pieces;
        try {
            fn(begin, end);
        } catch (...) {
            errors[p] = std::current_exception();
        }
    };
    std::vector<std::thread> others;
    others.reserve(pieces - 1);
    for (std::size_t p = 1; p < pieces; ++p) others.emplace_back(run, p);
    run(0);
    for (auto& t : others) t.join();
    for (auto& e : errors)
        if (e) std::rethrow_exception(e);
}

void run_pipeline(const PipelineStages& stages, unsigned threads) {
    if (threads <= 1) {
        while (stages.read(0)) {
            stages.work(0);
            stages.write(0);
        }
        return;
    }
    if (!stages.read(0)) return;
    for (long k = 0;; ++k) {
        const int current = static_cast<int>(k % 3);
        bool more = false;
        std::exception_ptr write_error, work_error, read_error;
        // The previous batch is written and the next one read while this one
        // is computed.
        std::thread io([&] {
            try {
                if (k > 0) stages.write(static_cast<int>((k - 1) % 3));
            } catch (...) {
                write_error = std::current_exception();
                return;
            }
            try {
                more = stages.read(static_cast<int>((k + 1) % 3));
            } catch (...) {
                read_error = std::current_exception();
            }
        });
        try {
            stages.work(current);
        } catch (...) {
            work_error = std::current_exception();
        }
        io.join();
        for (auto& e : {write_error, work_error, read_error})
            if (e) std::rethrow_exception(e);
        if (!more) {
            stages.write(current);
            return;
        }
    }
}

}  // namespace seis
