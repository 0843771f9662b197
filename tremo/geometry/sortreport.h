// What a sort took from its input and what came out: the input traces no
// geometry card takes, with their records as ranges, and the output records
// with their fold range. Works on finished sort tables through their chains
// only.
#pragma once

#include <string>
#include <vector>

class SortTable;

// Records of a table in chain order with their number of traces.
struct FoldRange {
    int records = 0;
    int min_fold = 0;
    int max_fold = 0;
};
FoldRange fold_range(const SortTable& t);

// "3-5, 9, 12-14": the keys in the order given, runs of neighbours (in
// that order) joined into ranges; `run` marks which belong.
std::string key_ranges(const std::vector<int>& keys, const std::vector<bool>& run);

// One line of the listing and the screen: "<op>: N CDPs out, fold a to b"
// (records of another word: "N records (word# W) out").
void print_fold_range(const char* op, const SortTable& t, int record_code);

// The traces of the scan table `scan` that are not marked in `taken`
// (indexed by scan entry): none, silence; else a warning with their number
// and the records (record keys of the scan) as ranges, whole records apart
// from records of which only some traces are left.
void warn_untaken(const char* op, const SortTable& scan, const std::vector<bool>& taken);
