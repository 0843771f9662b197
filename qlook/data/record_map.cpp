/*
 * Divides a trace file into runs of equal record numbers and uses them to find where a selection
 * starts and which traces belong to it. build_record_map must have filled the map before
 * first_selected_trace is asked about any type but 0, which is worked out by arithmetic alone.
 * selection_bounds gives the matching test for where the selection ends.
 */
#include "qlook/data/record_map.h"

#include <cstdio>

#include "common/trace_io.h"
#include "qlook/platform/dos_files.h"

namespace qlook {

bool build_record_map(std::string_view name, int sample_count, int record_word, RecordMap& map,
                      FileRanges& ranges, std::string* problem) {
    seis::TraceFile f;
    if (record_word < 0 || record_word >= seis::kHeaderWords || sample_count < 0 ||
        !f.open_as(resolve_dos_name(name), seis::TraceFile::Mode::kRead, sample_count))
        return false;
    const std::string shown(name);
    const int64_t bytes = f.file_bytes();
    if (std::string why = seis::trace_file_size_error(shown, bytes, sample_count); !why.empty()) {
        if (problem) *problem = why;
        return false;
    }
    // The record word and word# 58 of each trace.
    seis::Header h{};
    auto read_header = [&](int64_t k) { return f.read_header(k, h) == seis::TraceIo::kOk; };
    // Tests the header left in h by the latest read_header, so it must follow a successful read of
    // the same trace k.
    auto length_fault = [&](int64_t k) {
        std::string why = seis::trace_length_error(shown, bytes, sample_count, k,
                                                   seis::word(h, seis::kSampleCount));
        if (!why.empty() && problem) *problem = why;
        return !why.empty();
    };
    int64_t position = 0;
    if (!read_header(position) || length_fault(position)) return false;
    int16_t value = h[static_cast<size_t>(record_word)];

    RecordMap built;
    built.entries.push_back({0, 0, 1, value, 0, 0, 0});
    for (;;) {
        ++position;
        if (!read_header(position)) break;
        if (length_fault(position)) return false;
        value = h[static_cast<size_t>(record_word)];
        RecordMapEntry& last = built.entries.back();
        // count is 16 bits wide, so a longer run is split: 70000 traces of one record become
        // entries of 65535 and 4465 with the same number.
        if (value == last.record && last.count < UINT16_MAX) {
            ++last.count;
            continue;
        }
        if (built.entries.size() == RecordMap::kMaxEntries) {
            built.full = true;
            break;
        }
        const auto index = static_cast<uint16_t>(built.entries.size());
        // last refers into the vector, and push_back may move its storage, so the old entry is
        // linked before the new one is added.
        last.next = index;
        last.has_next = 1;
        built.entries.push_back({static_cast<uint16_t>(index - 1), 0, 1, value, 1, 0, 0});
        built.entries.front().prev = index;
    }
    // Runs of 24, 24 and 12 traces start at 0, 24 and 48.
    for (size_t k = 1; k < built.entries.size(); ++k)
        built.entries[k].first_trace =
            built.entries[k - 1].first_trace + built.entries[k - 1].count;
    ranges.file_first_record = built.entries.front().record;
    ranges.file_last_record = built.entries.back().record;
    map = std::move(built);
    return true;
}

// Searches from the front because record numbers need not rise through the file: with 101, 105,
// 103 and a start of 102 the answer is entry 1.
int find_record(const RecordMap& map, int start_record) {
    for (size_t k = 0; k < map.entries.size(); ++k)
        if (map.entries[k].record >= start_record) return static_cast<int>(k);
    return -1;
}

long first_selected_trace(const AnalysisParams& params, const FileRanges& ranges,
                          const RecordMap& map, int trace_number) {
    // Counts on consecutive SSNs with traces_per_record traces each: first SSN 10, start 12, 24
    // traces and trace 3 give 2 * 24 + 2 = 50.
    if (params.data_type == 0)
        return static_cast<long>(params.start_ssn - ranges.file_first_ssn) *
                   ranges.traces_per_record +
               (trace_number - 1);
    const int k = find_record(map, params.start_record);
    if (k < 0) return -1;
    const long first = map.entries[static_cast<size_t>(k)].first_trace;
    // In stacked data trace_number is ignored and the run's first trace is taken. Otherwise it
    // counts from 1 within the run.
    return params.data_type == 2 ? first : first + (trace_number - 1);
}

SelectionBounds selection_bounds(const AnalysisParams& params, const FileRanges& ranges) {
    if (params.data_type == 0)
        return {static_cast<size_t>(seis::idx(seis::kSourceSequence)), params.start_ssn,
                params.end_ssn};
    return {static_cast<size_t>(ranges.record_word), params.start_record, params.end_record};
}

}  // namespace qlook
