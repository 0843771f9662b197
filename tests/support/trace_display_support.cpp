/*
 * Builds trace files of gathers, looks up pixels in a screen snapshot and edits rows of text.
 */
#include "tests/support/trace_display_support.h"

namespace tracetest {

void write_gathers(const std::string& path, int type, int cdps, int per, int samples,
                   const std::function<int16_t(int, int)>& sample, int first_cdp) {
    std::vector<testsupport::TraceData> traces;
    for (int k = 0; k < cdps * per; ++k) {
        testsupport::TraceData t;
        seis::word(t.header, seis::kRecordIndexCode) = static_cast<int16_t>(type);
        seis::word(t.header, seis::kChannels) = static_cast<int16_t>(per);
        // With per = 3 and first_cdp = 1, trace k = 4 gets CDP 1 + 4 / 3 = 2 and trace number 1 +
        // 4 % 3 = 2.
        seis::word(t.header, seis::kCdp) = static_cast<int16_t>(first_cdp + k / per);
        seis::word(t.header, seis::kTraceNumber) = static_cast<int16_t>(1 + k % per);
        seis::word(t.header, seis::kSampleCount) = static_cast<int16_t>(samples);
        seis::word(t.header, seis::kSampleInterval) = 1000;
        seis::word(t.header, seis::kSourceSequence) = 1;
        for (int i = 0; i < samples; ++i) t.samples.push_back(sample(k, i));
        traces.push_back(t);
    }
    testsupport::write_traces(path, traces);
}

char pixel(const frametest::Screen& s, int x, int y) {
    // y picks the row, then x the place in it; at() throws for a position outside, negative ones
    // included.
    return s.pixels.at(static_cast<size_t>(y)).at(static_cast<size_t>(x));
}

bool lit(const frametest::Screen& s, int x, int y) {
    return pixel(s, x, y) != '.';
}

void overlay(std::string& row, int col, const std::string& text) {
    // Pad first, since replace throws when col lies past the end: "ab" with "x" at column 3
    // becomes "ab x".
    if (row.size() < static_cast<size_t>(col) + text.size())
        row.resize(static_cast<size_t>(col) + text.size(), ' ');
    row.replace(static_cast<size_t>(col), text.size(), text);
}

std::string trimmed(std::string row) {
    // For an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

}  // namespace tracetest
