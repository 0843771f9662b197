// Reading what synth wrote: the traces of a trace file and the rows of the
// truth table.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "common/trace_format.h"
#include "tests/support/tool_run.h"

namespace seis::testing {

struct Trace {
    Header h{};
    std::vector<int16_t> s;
};

inline std::vector<Trace> read_traces(const std::string& path) {
    std::vector<Trace> out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    if (!f) return out;
    for (;;) {
        Trace t;
        // Room for 32767 samples, the largest count a signed 16-bit header word holds; the real
        // count is known only once the header has been read, so the excess is cut off below.
        t.s.resize(32767);
        TraceRead r = read_trace(f, t.h, t.s);
        if (r == TraceRead::kEnd) break;
        EXPECT_EQ(r, TraceRead::kOk);
        // EXPECT_EQ only records the failure, so the loop needs its own exit; the traces before
        // the bad one are still returned.
        if (r != TraceRead::kOk) break;
        t.s.resize(static_cast<size_t>(word(t.h, kSampleCount)));
        out.push_back(std::move(t));
    }
    std::fclose(f);
    return out;
}

struct TruthRow {
    int ssn, ffid, rn, shot, channel, receiver, cdp;
    double offset;
    int w19, w35, src_static, rec_static, dead;
};

inline std::vector<TruthRow> read_truth(const std::string& path) {
    std::vector<TruthRow> rows;
    std::istringstream in(slurp(path));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream l(line);
        TruthRow r{};
        l >> r.ssn >> r.ffid >> r.rn >> r.shot >> r.channel >> r.receiver >> r.cdp >> r.offset >>
            r.w19 >> r.w35 >> r.src_static >> r.rec_static >> r.dead;
        // A short or malformed line fails the test but still adds a row, its unread fields zero.
        // Extra columns pass unnoticed.
        EXPECT_FALSE(l.fail()) << line;
        rows.push_back(r);
    }
    return rows;
}

// Index of the largest sample.
inline int peak_index(const std::vector<int16_t>& s) {
    // The comparison is signed and strict: {3, 9, 9} gives 1, the first of equals, and an empty
    // vector gives 0.
    int best = 0;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i] > s[static_cast<size_t>(best)]) best = static_cast<int>(i);
    return best;
}

inline RunResult synth(const std::vector<std::string>& args) {
    return run_tool(SYNTH_BIN, args);
}

}  // namespace seis::testing
