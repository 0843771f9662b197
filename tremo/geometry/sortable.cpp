/*
 * Keeps the traces in parallel arrays linked by entry number, so that sorting changes links and
 * moves no entry. primary_sort appends entries and links them by record key; secondary_sort then
 * relinks each record by trace key. After unlink_after the record chain is out of date until
 * clear_rec_index and then correct_recordindex rebuild it. A map from record key to representative
 * mirrors that chain; representative_stale makes the next insertion rebuild the map.
 */
#include "tremo/geometry/sortable.h"

#include <iterator>

#include "tremo/control/print.h"

bool record_key_fits(long key, int direction) {
    // The chain always increases, so other directions store the negated key and the limits shift:
    // 32768 fits negated but not as it is, while -32767 fits as it is but not negated, 32767 being
    // the tail's key.
    long stored = direction == 1 ? key : -key;
    return stored >= -32768 && stored < SortTable::TAIL_KEY;
}

SortTable::SortTable(unsigned size) : max_size(size + 2), lastindex(1) {
    print(DEBUG, "SortTable(%d) ", static_cast<int>(size));
    if (size == 0) fatal(ERROR, "SortTable size <= 0");
    // The limit keeps size + 2, and so every entry number, within a signed 32-bit link.
    if (size > static_cast<unsigned>(MAX_TRACES))
        fatal(ERROR, "SortTable size (%u) > %d traces", size, MAX_TRACES);
    recnumber.assign(max_size, 0);
    tracenumber.assign(max_size, 0);
    nextrec_index.assign(max_size, 0);
    nexttrace_index.assign(max_size, 0);
    trace_offset.assign(max_size, 0);
    recnumber[HEAD] = 0;
    recnumber[TAIL] = TAIL_KEY;
    nextrec_index[HEAD] = nexttrace_index[HEAD] = TAIL;
    nextrec_index[TAIL] = nexttrace_index[TAIL] = END_MARK;
}

SortTable::~SortTable() {
    print(DEBUG, "~SortTable ");
}

// Entry n goes in behind c, the record's last trace so far, and takes over its link to the next
// record. Clearing that link turns c into an ordinary trace, and p, the representative before,
// must then point to n.
void SortTable::trace_insert(int r, int p, int c) {
    int n = ++lastindex;
    recnumber[n] = static_cast<int16_t>(r);
    nexttrace_index[n] = nexttrace_index[c];
    nexttrace_index[c] = n;
    nextrec_index[n] = nextrec_index[c];
    nextrec_index[c] = 0;
    nextrec_index[p] = n;
}

void SortTable::record_insert(int r, int p) {
    int n = ++lastindex;
    recnumber[n] = static_cast<int16_t>(r);
    nexttrace_index[n] = nexttrace_index[p];
    nextrec_index[n] = nextrec_index[p];
    nextrec_index[p] = n;
    nexttrace_index[p] = n;
}

void SortTable::index_records() {
    representative.clear();
    for (int c = nextrec_index[HEAD]; c != TAIL && c > 0; c = nextrec_index[c])
        representative.emplace(recnumber[c], c);
    representative_stale = false;
}

// The new trace joins the record of its key (as its new last trace, the
// representative) or opens a record of its own in key order: the place the
// walk along the record chain from the head reaches, found by key.
int SortTable::primary_sort(int record, int trace) {
    if (lastindex + 1 >= static_cast<int>(max_size))
        fatal(CODE_ERROR, "sorting: lastindex (%d) >= max_size (%d)", lastindex + 1,
              static_cast<int>(max_size));
    if (representative_stale) index_records();
    const int16_t key = static_cast<int16_t>(record);
    // Keys 5, 3, 5 entered as 2, 3, 4: the second 5 finds entry 2 as its representative and entry
    // 3 before it, which gives the trace chain 0, 3, 2, 4, 1 and the record chain 0, 3, 4, 1.
    auto it = representative.lower_bound(key);
    const int p = it == representative.begin() ? HEAD : std::prev(it)->second;
    if (it != representative.end() && it->first == key) {
        trace_insert(record, p, it->second);
        it->second = lastindex;
    } else {
        record_insert(record, p);
        representative.emplace_hint(it, key, lastindex);
    }
    tracenumber[lastindex] = trace;
    return lastindex;
}

int SortTable::primary_sort(int record, int trace, int traceoffset) {
    int n = primary_sort(record, trace);
    trace_offset[n] = traceoffset;
    return n;
}

// Counts up to the first trace with a nonzero nextrec_index. From an entry inside a record only
// the rest of it is counted, and the head of an empty table gives 1, so callers test for the tail
// first.
int SortTable::foldcount(int b) const {
    int c = nexttrace_index[b];
    int count = 1;
    while (nextrec_index[c] == 0) {
        c = nexttrace_index[c];
        ++count;
    }
    return count;
}

int SortTable::maxfold() const {
    int largest = 0;
    int b = HEAD;
    while (nexttrace_index[b] != TAIL) {
        int k = foldcount(b);
        for (int i = 0; i < k; ++i) b = nexttrace_index[b];
        if (k > largest) largest = k;
    }
    return largest;
}

// Bottom-up merge of the first n keys of list (with their entries in index).
// Runs are cut at n instead of being filled up with a sentinel key, so every
// 16-bit key sorts; the order that comes out is the one a filled power-of-two
// array gives.  At equal keys the right-hand element is taken first.
void SortTable::mergesort(int direction, int n) {
    for (int len = 1; len < n; len *= 2) {
        for (int f = 0; f < n; f += 2 * len) {
            int mid = f + len < n ? f + len : n;
            int end = f + 2 * len < n ? f + 2 * len : n;
            int i = f, j = mid, o = f;
            while (i < mid && j < end) {
                // The strict comparison sends ties to the right-hand run: increasing, keys 3, 1, 3
                // of entries 2, 3, 4 come out as entries 3, 4, 2.
                bool left = direction == 1 ? list[i] < list[j] : list[j] < list[i];
                int from = left ? i++ : j++;
                w[o] = list[from];
                ww[o++] = index[from];
            }
            while (i < mid) {
                w[o] = list[i];
                ww[o++] = index[i++];
            }
            while (j < end) {
                w[o] = list[j];
                ww[o++] = index[j++];
            }
        }
        list.swap(w);
        index.swap(ww);
    }
}

void SortTable::rearrange(int k, int nfold) {
    int old_rep = nextrec_index[k];
    int new_rep = index[nfold - 1];
    int next_first = nexttrace_index[old_rep];
    int next_rep = nextrec_index[old_rep];
    // Cleared before the new link is set, because old_rep and new_rep may be the same entry, which
    // would otherwise lose its link to the next record.
    nextrec_index[old_rep] = 0;
    nextrec_index[new_rep] = next_rep;
    nextrec_index[k] = new_rep;
    int prev = k;
    for (int i = 0; i < nfold; ++i) {
        nexttrace_index[prev] = index[i];
        prev = index[i];
    }
    nexttrace_index[new_rep] = next_first;
}

void SortTable::secondary_sort(int direction) {
    const size_t m = static_cast<size_t>(maxfold());
    index.assign(m, 0);
    list.assign(m, 0);
    w.assign(m, 0);
    ww.assign(m, 0);
    int b = HEAD;
    while (nexttrace_index[b] != TAIL) {
        int k = foldcount(b);
        if (k == 1) {
            b = nexttrace_index[b];
            continue;
        }
        int c = b;
        for (int i = 0; i < k; ++i) {
            c = nexttrace_index[c];
            index[static_cast<size_t>(i)] = c;
            list[static_cast<size_t>(i)] = tracenumber[c];
        }
        mergesort(direction, k);
        rearrange(b, k);
        // The walk must go on from the new representative, since foldcount measures the record
        // behind it.
        b = index[static_cast<size_t>(k - 1)];
    }
    index.clear();
    list.clear();
    w.clear();
    ww.clear();
    index.shrink_to_fit();
    list.shrink_to_fit();
    w.shrink_to_fit();
    ww.shrink_to_fit();
    representative_stale = true;
}

// A trace must follow prev; at the end of the chain the tail's END_MARK would become its link. The
// record chain keeps its old links, even one to e.
void SortTable::unlink_after(int prev) {
    int e = nexttrace_index[prev];
    nexttrace_index[prev] = nexttrace_index[e];
    representative_stale = true;
}

void SortTable::clear_rec_index() {
    for (int i = 0; i <= lastindex; ++i) nextrec_index[i] = 0;
    nextrec_index[TAIL] = END_MARK;
    representative_stale = true;
}

// Writes only the links of the head and the representatives, so clear_rec_index must have zeroed
// the others. Record keys 10, 10, 12 make the second and third traces representatives; an empty
// chain links the head to the tail.
void SortTable::correct_recordindex() {
    int rep = HEAD;
    for (int c = nexttrace_index[HEAD]; c != TAIL; c = nexttrace_index[c]) {
        int next = nexttrace_index[c];
        if (next == TAIL || recnumber[next] != recnumber[c]) {
            nextrec_index[rep] = c;
            rep = c;
        }
    }
    nextrec_index[rep] = TAIL;
    representative_stale = true;
}

void SortTable::list_sortable() const {
    print(DEBUG, "\nlist_sortable:\n");
    for (int i = 0; i < static_cast<int>(max_size); ++i)
        print(DEBUG, "%3d %3d %3d %3d %3d %3d\n", i, recnumber[i], nexttrace_index[i],
              nextrec_index[i], tracenumber[i], trace_offset[i]);
}
