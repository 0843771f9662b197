/*
 * Summarises sort tables for the listing without changing them. each_record follows the record
 * chain and hands every record to a lambda, with which fold_range gathers the folds and
 * warn_untaken the records with traces left over. key_ranges turns such per-record flags into
 * text, which print_ranges breaks into lines. Both chains must be intact, as folds are counted
 * along the trace chain.
 */
#include "tremo/geometry/sortreport.h"

#include <algorithm>
#include <cstddef>

#include "common/trace_format.h"
#include "tremo/control/print.h"
#include "tremo/geometry/sortable.h"

namespace {

// Walks the records of a table: f(representative before, record key, fold).
template <class F>
void each_record(const SortTable& t, F f) {
    for (int p = SortTable::HEAD;;) {
        const int c = t.nextrec_index[static_cast<size_t>(p)];
        // A link of 0 at the head means a cleared record chain, which is treated like an empty
        // table.
        if (c == 0 || c == SortTable::TAIL) break;
        f(p, t.recnumber[static_cast<size_t>(c)], t.foldcount(p));
        p = c;
    }
}

// Ranges may be long: they go on in lines indented by 11 blanks, none
// longer than 79 characters.
void print_ranges(const char* label, const std::string& ranges) {
    constexpr size_t kWidth = 79;
    print(ALL, "         %s", label);
    size_t col = 9 + std::string(label).size(), at = 0;
    while (at < ranges.size()) {
        size_t end = ranges.find(", ", at);
        end = end == std::string::npos ? ranges.size() : end + 2;
        const std::string piece = ranges.substr(at, end - at);
        // The blank after a comma may stand past the last column.
        const size_t shown = piece.size() - (piece.back() == ' ' ? 1 : 0);
        // From column 73 the piece "12-14, " still fits, its 6 visible characters ending at 79.
        // The test for col > 11 keeps a piece too long for any line from leaving an empty
        // continuation line before it.
        if (col > 11 && col + shown > kWidth) {
            print(ALL, "\n           ");
            col = 11;
        }
        print(ALL, "%s", piece.c_str());
        col += piece.size();
        at = end;
    }
    print(ALL, "\n");
}

}  // namespace

FoldRange fold_range(const SortTable& t) {
    FoldRange r;
    each_record(t, [&](int, int, int fold) {
        // The first record sets the minimum outright, because the initial 0 would otherwise win
        // over every fold.
        r.min_fold = r.records == 0 ? fold : std::min(r.min_fold, fold);
        r.max_fold = std::max(r.max_fold, fold);
        ++r.records;
    });
    return r;
}

std::string key_ranges(const std::vector<int>& keys, const std::vector<bool>& run) {
    std::string out;
    for (size_t i = 0; i < keys.size();) {
        if (!run[i]) {
            ++i;
            continue;
        }
        // A range joins neighbours in the list, not consecutive numbers: keys 3, 5, 9, 12 with
        // only 9 unmarked give "3-5, 12".
        size_t j = i;
        while (j + 1 < keys.size() && run[j + 1]) ++j;
        if (!out.empty()) out += ", ";
        out += std::to_string(keys[i]);
        if (j > i) out += "-" + std::to_string(keys[j]);
        i = j + 1;
    }
    return out;
}

void print_fold_range(const char* op, const SortTable& t, int record_code) {
    const FoldRange r = fold_range(t);
    if (record_code == seis::idx(seis::kCdp))
        print(ALL, "\n%s: %d CDPs out", op, r.records);
    else
        print(ALL, "\n%s: %d records (word# %d) out", op, r.records, record_code + 1);
    if (r.records > 0) print(ALL, ", fold %d to %d", r.min_fold, r.max_fold);
    print(ALL, "\n");
}

void warn_untaken(const char* op, const SortTable& scan, const std::vector<bool>& taken) {
    std::vector<int> keys;
    std::vector<bool> none, some;
    int total = 0, left = 0;
    each_record(scan, [&](int before, int key, int fold) {
        // The first trace of a record is the one behind the representative before it. Entries past
        // the end of taken count as untaken, so an empty vector means that nothing was taken.
        int t = scan.nexttrace_index[static_cast<size_t>(before)];
        int n = 0;
        for (int k = 0; k < fold; ++k, t = scan.nexttrace_index[static_cast<size_t>(t)])
            if (static_cast<size_t>(t) >= taken.size() || !taken[static_cast<size_t>(t)]) ++n;
        // A fully taken record is entered too, with both flags false, so that it interrupts the
        // ranges on either side of it.
        keys.push_back(key);
        none.push_back(n == fold);
        some.push_back(n > 0 && n < fold);
        total += fold;
        left += n;
    });
    if (left == 0) return;
    print(WARNING, "%s: %d of %d input traces are taken by no geometry card", op, left, total);
    const std::string whole = key_ranges(keys, none), part = key_ranges(keys, some);
    if (!whole.empty()) print_ranges("Records (SSN) no trace of which is taken: ", whole);
    if (!part.empty()) print_ranges("Records (SSN) some traces of which are not taken: ", part);
}
