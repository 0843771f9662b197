// The record map: one entry per run of consecutive traces with the same
// record number, in file order, and the selection of traces it serves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/trace_format.h"
#include "qlook/data/params.h"

namespace qlook {

struct RecordMapEntry {
    uint16_t prev = 0;        // previous entry; in entry 0 the last entry
    uint16_t next = 0;        // next entry; 0 in the last entry
    uint16_t count = 0;       // traces in the run
    int16_t record = 0;       // the record (CDP) number
    uint16_t has_prev = 0;    // 1 when prev is valid
    uint16_t has_next = 0;    // 1 when next is valid
    int32_t first_trace = 0;  // index of the run's first trace in the file
};

struct RecordMap {
    static constexpr size_t kMaxEntries = 1000;
    std::vector<RecordMapEntry> entries;
    // Set when the file holds more runs than the map has room for: the map
    // then covers the first kMaxEntries runs only, and the file's last
    // record is taken as the last one mapped.
    bool full = false;
};

// Scans `name` (traces of `sample_count` samples) and builds `map` from the
// word at `record_word` (0-based) of every trace; sets file_first_record and
// file_last_record of `ranges`. False (nothing changed) when the file cannot
// be opened or holds no whole record word, or when it is not whole traces of
// `sample_count` samples each, word# 58 of every trace saying so; in that
// case `problem` (when given) receives the message.
bool build_record_map(std::string_view name, int sample_count, int record_word, RecordMap& map,
                      FileRanges& ranges, std::string* problem = nullptr);

// Index of the first entry, in file order, whose record is not below
// `start_record`; -1 when there is none.
int find_record(const RecordMap& map, int start_record);

// Index of the first trace of the current selection, or -1 when the
// selection's start record is not in the map.
long first_selected_trace(const AnalysisParams& params, const FileRanges& ranges,
                          const RecordMap& map, int trace_number);

// What the processing walk tests on every trace: the record number (word# 92
// for field order, the record word otherwise) within the selection.
struct SelectionBounds {
    size_t record_index = 0;  // 0-based header word of the record number
    int lowest = 0;
    int highest = 0;
    bool holds(const seis::Header& h) const {
        const int record = h[record_index];
        return record >= lowest && record <= highest;
    }
};
SelectionBounds selection_bounds(const AnalysisParams& params, const FileRanges& ranges);

}  // namespace qlook
