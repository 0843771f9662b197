/*
 * Shifts each live trace by a static correction taken from one of six sources, chosen by
 * stat_type: header words, a table file, a constant, or number-value pairs from data cards. The
 * constructor reads and lists the cards, and preproc loads the table or converts the bulk shift to
 * samples. proc then works out the total in samples, records it in the trace header and moves the
 * trace. For the table source, proc leaves a flag in its slot, proc_in_order adds the flags up,
 * and postproc reports the sum.
 */
#include "tremo/statics/stat.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/convert.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/control/results.h"
#include "tremo/control/run_context.h"
#include "tremo/data/trace.h"
#include "tremo/data/tremofile.h"

// The product is formed in double and its fraction dropped: 7 ms at 0.5 samples per ms is 3.5,
// giving 3.
int stat_to_samples(int ms, float spms) {
    return seis::trunc32(static_cast<double>(ms) * static_cast<double>(spms));
}

// The two terms are added in milliseconds and converted once, so a fraction is lost only once: 3
// and 5 ms at 0.5 samples per ms give 4, while converting each would give 1 + 2 = 3. The sum is
// brought back to 16 bits before the conversion.
int elevation_static(int16_t source_ms, int16_t receiver_ms, float spms) {
    return stat_to_samples(seis::low16(static_cast<long long>(source_ms) + receiver_ms), spms);
}

// Returns the first match, or -1 when the key is absent or the list is empty. The linear scan does
// not depend on the keys being sorted.
int index_lookup(const std::vector<int16_t>& keys, int16_t key) {
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return static_cast<int>(i);
    return -1;
}

// A key without an entry contributes 0. The same stored value 6 means 1 sample (1.5 cut) with
// in_ms at 0.25 samples per ms, and 6 samples without it.
int user_static(const std::vector<int16_t>& keys, const std::vector<int16_t>& statics, int16_t key,
                bool in_ms, float spms) {
    const int i = index_lookup(keys, key);
    if (i < 0) return 0;
    const int16_t s = statics[static_cast<size_t>(i)];
    return in_ms ? stat_to_samples(s, spms) : s;
}

// ---------------------------------------------------------------- AUTS table

namespace {

// The table is dense, so the number itself gives the index: with first = 101, number 103 reads
// entry 2. Numbers outside the range yield 0, and the value is returned as stored, without a unit
// conversion.
int table_term(const std::vector<int16_t>& statics, int16_t first, int16_t number) {
    const long i = static_cast<long>(number) - first;
    if (i < 0 || i >= static_cast<long>(statics.size())) return 0;
    return statics[static_cast<size_t>(i)];
}

// Splits a line into blank-separated words.
std::vector<std::string> split(const char* line) {
    std::vector<std::string> words;
    const char* p = line;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\f' || *p == '\v') ++p;
        if (!*p) break;
        const char* start = p;
        while (*p &&
               !(*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\f' || *p == '\v'))
            ++p;
        words.emplace_back(start, p);
    }
    return words;
}

// A whole word as a 16-bit integer.
bool to_int16(const std::string& w, int16_t& v) {
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good word.
    errno = 0;
    char* end = nullptr;
    const long x = std::strtol(w.c_str(), &end, 10);
    // Refuses a word without digits, one with trailing characters such as "12x", and a value that
    // the cast below could not hold.
    if (errno != 0 || end == w.c_str() || *end != '\0' || x < MIN_INT || x > MAX_INT) return false;
    v = static_cast<int16_t>(x);
    return true;
}

// One line of at most 254 characters; false at the end of the file or for
// a longer line, which no table written by *AUTS holds.
enum class Line { OK, END, TOO_LONG };
Line read_line(std::FILE* f, char (&buffer)[MAX_STRLEN]) {
    if (!std::fgets(buffer, MAX_STRLEN, f)) {
        // A read error is never taken for the end of the table.
        if (std::ferror(f))
            fatal(ERROR, "Cannot read the AUTS table file: %s", std::strerror(errno));
        return Line::END;
    }
    const size_t n = std::strlen(buffer);
    // A full buffer without a line end means that a tail may still be unread. Passed on as OK,
    // that tail would come back from the next call as a line of its own.
    if (n == MAX_STRLEN - 1 && buffer[n - 1] != '\n' && !std::feof(f)) return Line::TOO_LONG;
    return Line::OK;
}

}  // namespace

int AutsTable::shot(int16_t ssn) const {
    return table_term(shot_static, min_shotnum, ssn);
}

int AutsTable::rece(int16_t station) const {
    return table_term(rece_static, min_recenum, station);
}

// Needed because shot and rece return 0 both for a stored zero and for a number out of range. Both
// the shot and the receiver must lie inside for the trace to count as covered.
bool AutsTable::covers(int16_t ssn, int16_t station) const {
    const long s = static_cast<long>(ssn) - min_shotnum,
               r = static_cast<long>(station) - min_recenum;
    return s >= 0 && s < static_cast<long>(shot_static.size()) && r >= 0 &&
           r < static_cast<long>(rece_static.size());
}

// Expects three leading lines, the third holding the lowest and highest shot and receiver numbers,
// then SHOT and RECE lines of number-value pairs. Each line is echoed before it is parsed, so a
// listing of a bad file ends with the offending line unless that line was too long. After FORMAT
// the table may already be resized and partly filled.
AutsRead read_auts_file(const std::string& path, AutsTable& table,
                        const std::function<void(const char*)>& echo) {
    std::FILE* f = open_regular_input(path);  // a FIFO or a folder is refused, never waited on
    if (!f) return AutsRead::NO_FILE;
    // Closes the file on each of the return paths below.
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    char line[MAX_STRLEN];
    for (int i = 0; i < 3; ++i) {
        if (read_line(f, line) != Line::OK) return AutsRead::FORMAT;
        echo(line);
    }
    // The buffer still holds the third line. "101 110 1 48" gives 110 - 101 + 1 = 10 shots and 48
    // receivers.
    const auto range = split(line);
    if (range.size() != 4) return AutsRead::FORMAT;
    int16_t v[4];
    for (int i = 0; i < 4; ++i)
        if (!to_int16(range[static_cast<size_t>(i)], v[i])) return AutsRead::FORMAT;
    // Computed in long because a full 16-bit range has 65536 entries. A highest number just one
    // below the lowest gives 0 entries and is accepted as an empty range.
    const long total_shot = static_cast<long>(v[1]) - v[0] + 1;
    const long total_rece = static_cast<long>(v[3]) - v[2] + 1;
    if (total_shot < 0 || total_rece < 0) return AutsRead::FORMAT;
    table.min_shotnum = v[0];
    table.min_recenum = v[2];
    // Zero fill matters: a number inside the range that no later line mentions keeps a static of
    // 0.
    table.shot_static.assign(static_cast<size_t>(total_shot), 0);
    table.rece_static.assign(static_cast<size_t>(total_rece), 0);
    for (;;) {
        const Line got = read_line(f, line);
        if (got == Line::END) break;
        if (got == Line::TOO_LONG) return AutsRead::FORMAT;
        echo(line);
        const auto words = split(line);
        if (words.empty()) continue;
        // After the keyword the words must form pairs. The test comes before the keyword is
        // examined, so it also applies to lines that are then ignored.
        if ((words.size() - 1) % 2 != 0) return AutsRead::FORMAT;
        std::vector<int16_t>* statics = nullptr;
        int16_t first = 0;
        if (strcasecmp(words[0].c_str(), "SHOT") == 0) {
            statics = &table.shot_static;
            first = table.min_shotnum;
        } else if (strcasecmp(words[0].c_str(), "RECE") == 0) {
            statics = &table.rece_static;
            first = table.min_recenum;
        } else {
            // Lines starting with another word are echoed but carry no statics.
            continue;
        }
        for (size_t k = 1; k + 1 < words.size(); k += 2) {
            int16_t number, value;
            if (!to_int16(words[k], number) || !to_int16(words[k + 1], value))
                return AutsRead::FORMAT;
            // A number outside the declared range is a format error, which also keeps the write
            // below in bounds. If a number appears twice, the later value stands.
            const long i = static_cast<long>(number) - first;
            if (i < 0 || i >= static_cast<long>(statics->size())) return AutsRead::FORMAT;
            (*statics)[static_cast<size_t>(i)] = value;
        }
    }
    return AutsRead::OK;
}

// ---------------------------------------------------------------- StatProc

StatProc::StatProc(RunContext&) : Process(STAT, false) {
    print(DEBUG, "Stat ");
    // The count includes the operation word, so n = 3 means two fields. Which further fields are
    // required depends on the type in field 1.
    const int n = num_cardword();
    if (n > 4) fatal(CARD_ERROR, "*STAT: Too many parameters");
    if (n < 2) fatal(CARD_ERROR, "*STAT: Need more parameters");
    stat_type = int_cardword(1);
    if (stat_type < 1 || stat_type > 6) fatal(CARD_ERROR, "*STAT: Field# 1 is invalid");
    switch (stat_type) {
        case 2:
            if (n != 3) fatal(CARD_ERROR, "*STAT: Missing AUTS-table filename in Field# 2");
            auts_table_file = string_cardword(2);
            break;
        case 3:
            if (n != 3) fatal(CARD_ERROR, "*STAT: Missing bulk static shift (ms) in Field# 2");
            nbulk = int_cardword(2);
            break;
        case 4:
        case 6: {
            if (n != 2) fatal(CARD_ERROR, "*STAT: Too many parameters for option 4");
            // Types 4 and 6 share cards and arrays and differ only in the unit of the values. The
            // first pass counts the pairs, the arrays are sized from those counts, and only then
            // can the second pass store by index.
            const DataCardCount counted = option4_findsize();
            shot_station.assign(static_cast<size_t>(num_shot), 0);
            shot_static.assign(static_cast<size_t>(num_shot), 0);
            rece_station.assign(static_cast<size_t>(num_rece), 0);
            rece_static.assign(static_cast<size_t>(num_rece), 0);
            cdp_number.assign(static_cast<size_t>(num_cdp), 0);
            cdp_static.assign(static_cast<size_t>(num_cdp), 0);
            option4_read(counted);
            break;
        }
        default:
            break;
    }
    stat_info();
    read_next_defcard();
}

StatProc::~StatProc() {
    print(DEBUG, "~Stat ");
}

namespace {

// On false, kind is left untouched, so callers must test the result before using it.
bool line_kind(const Card& card, user_defined_type& kind) {
    if (card.is("SHOT"))
        kind = SHOT_LINE;
    else if (card.is("SSEQ"))
        kind = SSEQ_LINE;
    else if (card.is("RECE"))
        kind = RECE_LINE;
    else if (card.is("CDP"))
        kind = CDP_LINE;
    else
        return false;
    return true;
}

}  // namespace

// Silent pass: checks the data lines and counts the entries of each kind.
DataCardCount StatProc::option4_findsize() {
    // Source sequence numbers are assumed until a SHOT line with data appears; proc picks the
    // header word to look up from this flag.
    use_sseq = true;
    auto check = [this](const Card& card) {
        user_defined_type line;
        if (!line_kind(card, line)) fatal(CARD_ERROR, "Invalid data line for *STAT 4");
        if ((card.size() - 1) % 2 != 0) fatal(CARD_ERROR, "Wrong number of parameters");
        const int p = (card.size() - 1) / 2;
        // A line without pairs only draws a warning. It returns before touching use_sseq, the
        // counts or the grouping in check_ascending.
        if (p == 0) {
            print(CARD_WARNING, "No parameters");
            return true;
        }
        if (line == SHOT_LINE) use_sseq = false;
        // The new total is formed in long and tested before it is narrowed to the 16-bit counters.
        const long total = (line == SHOT_LINE || line == SSEQ_LINE) ? num_shot + p
                           : line == RECE_LINE                      ? num_rece + p
                                                                    : num_cdp + p;
        if (total > MAX_INT) fatal(CARD_ERROR, "Too many user-defined statics");
        if (line == SHOT_LINE || line == SSEQ_LINE)
            num_shot = static_cast<int16_t>(total);
        else if (line == RECE_LINE)
            num_rece = static_cast<int16_t>(total);
        else
            num_cdp = static_cast<int16_t>(total);
        check_ascending(card, line);
        return true;
    };
    return count_data_cards(check, {}, true);
}

// Lines of one kind stand together and their keys increase strictly.
void StatProc::check_ascending(const Card& card, user_defined_type kind) {
    // SHOT and SSEQ share one flag because they fill the same arrays. An SSEQ line after a SHOT
    // line therefore does not open a new group and fails the group test, which keeps two
    // numberings from mixing.
    bool& first = (kind == SHOT_LINE || kind == SSEQ_LINE) ? first_shot
                  : kind == RECE_LINE                      ? first_rece
                                                           : first_cdp;
    if (first) {
        group = kind;
        first = false;
        // One less than the first key, so that this key passes the increasing test below.
        last_key = card.int_word(1) - 1;
    }
    // Catches a kind that returns after another one: in SHOT, RECE, SHOT the last line finds its
    // flag already cleared while the group is RECE.
    if (kind != group) fatal(CARD_ERROR, "Cannot mix SHOT/SSEQ/RECE-lines");
    for (int f = 1; f < card.size(); f += 2) {
        const int key = card.int_word(f);
        if (key <= last_key)
            fatal(CARD_ERROR, "Station number or Source sequence number must be increasing");
        // Kept between calls, so keys must go on increasing from one line to the next of the same
        // kind, not just within a line.
        last_key = key;
    }
}

// Listed pass: stores the pairs in card order.
void StatProc::option4_read(const DataCardCount& counted) {
    // One write position per array group. They stay in bounds because the counting pass added up
    // the pairs of the same cards.
    size_t ns = 0, nr = 0, nc = 0;
    list_data_cards(counted, [&](const Card& card) {
        user_defined_type line = CDP_LINE;
        if (!line_kind(card, line)) fatal(CODE_ERROR, "StatProc::option4_read: invalid data line");
        for (int f = 1; f + 1 < card.size(); f += 2) {
            const int16_t key = card.int_word(f), value = card.int_word(f + 1);
            if (line == SHOT_LINE || line == SSEQ_LINE) {
                shot_station[ns] = key;
                shot_static[ns++] = value;
            } else if (line == RECE_LINE) {
                rece_station[nr] = key;
                rece_static[nr++] = value;
            } else {
                cdp_number[nc] = key;
                cdp_static[nc++] = value;
            }
        }
    });
}

void StatProc::stat_info() const {
    switch (stat_type) {
        case 1:
            print(OUTLIST, "  %s\n  %s\n", "Surface elevation (datum) static correction",
                  "from trace header word# 50 (Source) & word# 51 (Receiver)");
            break;
        case 2:
            print(OUTLIST, "  %s\n  %s%s%s\n", "Automatic (Surface Consistent) static correction",
                  "from input AUTS-table file \"", auts_table_file.c_str(), "\"");
            break;
        case 3:
            print(OUTLIST, "Bulk static correction = %d ms\n", nbulk);
            break;
        case 5:
            print(OUTLIST, "Recording Delay Time (word# 55) Correction\n");
            break;
        default:
            // Reached by types 4 and 6, the only others the constructor lets through.
            option4_info();
            break;
    }
}

void StatProc::option4_info() const {
    const bool ms = stat_type == 4;
    const char* unit = ms ? "Statics (in ms)" : "Statics (in # of Samples)";
    print(OUTLIST, ms ? "User-defined statics:\n" : "User-defined statics (in # of SAMPLES):\n");
    auto entries = [](const std::vector<int16_t>& keys, const std::vector<int16_t>& statics) {
        for (size_t i = 0; i < keys.size(); ++i) {
            // Starts a new row before every eighth entry, including the first, which also ends the
            // heading line.
            if (i % 8 == 0) print(OUTLIST, "\n");
            print(OUTLIST, "  %3d:%3d", keys[i], statics[i]);
        }
    };
    if (num_shot > 0) {
        print(OUTLIST,
              use_sseq ? "  Source Sequence Number (word# 92) : %s"
                       : "  Shot Station Number (word# 87) : %s",
              unit);
        entries(shot_station, shot_static);
    }
    if (num_rece > 0) {
        print(OUTLIST, "\n  Receiver Station Number (word# 86) : %s", unit);
        entries(rece_station, rece_static);
    }
    if (num_cdp > 0) {
        print(OUTLIST, "\n  CDP Number (word# 12) : %s", unit);
        entries(cdp_number, cdp_static);
    }
    print(OUTLIST, "\n");
}

void StatProc::read_auts_table() {
    print(OUTLIST, "\n");
    // A table an earlier phase of this run wrote is read under its temporary name.
    const AutsRead got = read_auts_file(result_path(auts_table_file), table, [](const char* line) {
        print(OUTLIST, "%s", line);
        // Keeps the listing on line boundaries after a last line without a line end.
        const size_t n = std::strlen(line);
        if (n == 0 || line[n - 1] != '\n') print(OUTLIST, "\n");
    });
    if (got == AutsRead::NO_FILE)
        fatal(ERROR, "AUTS-table file \"%s\" does not exist", auts_table_file.c_str());
    if (got == AutsRead::FORMAT)
        fatal(ERROR,
              "Format error in input AUTS-table file \"%s\"\n"
              "         This is an unusual error -- CHECK DISK SPACE,\n"
              "         IF PROBLEM CAUSE IS NOT FOUND, REPORT PROBLEM TO PROGRAMMER!",
              auts_table_file.c_str());
}

void StatProc::preproc(RunContext& ctx) {
    print(ALL, "\n*Stat ");
    if (stat_type == 2) {
        read_auts_table();
        outside_table = 0;
    }
    // nbulk is overwritten in place, so it may be converted only once. Without the repeat shot
    // test, 20 ms at 0.5 samples per ms would become 10 samples in the first pass and 5 in the
    // second.
    if (stat_type == 3 && ctx.cur_repeatshot == 0)
        nbulk = seis::low16(stat_to_samples(nbulk, ctx.spms));
}

void StatProc::prepare_workers(size_t, size_t slots) {
    // One flag per slot, so that proc writes only to the entry of its own slot. The vector grows
    // but does not shrink, and it must be sized before proc indexes it.
    if (outside.size() < slots) outside.resize(slots);
}

void StatProc::proc_in_order(RunContext& ctx) {
    // Reads the flag that proc left for the trace in this slot, so it has to run before the slot
    // takes another trace. Counting here keeps the shared total out of proc.
    if (outside[ctx.slot]) ++outside_table;
}

Next StatProc::proc(RunContext& ctx) {
    ProcTrace& tr = *ctx.trace;
    // Cleared before the test for dead traces; otherwise a dead trace would be counted with the
    // flag of the slot's previous trace.
    outside[ctx.slot] = 0;
    if (tr.word(seis::kTraceId) != seis::kLiveTrace) return Next::kGoOn;
    int c = 0;
    switch (stat_type) {
        case 1:
            c = elevation_static(tr.word(seis::kSourceDatumStatic),
                                 tr.word(seis::kReceiverDatumStatic), ctx.spms);
            break;
        case 2:
            outside[ctx.slot] =
                !table.covers(tr.word(seis::kSourceSequence), tr.word(seis::kReceiverStation));
            tr.word(seis::kShotStaticAuts) =
                static_cast<int16_t>(table.shot(tr.word(seis::kSourceSequence)));
            tr.word(seis::kReceiverStaticAuts) =
                static_cast<int16_t>(table.rece(tr.word(seis::kReceiverStation)));
            // The two terms are added as int, so a sum such as 30000 + 10000 does not wrap. Both
            // are already in samples, and both stay in the header beside the total.
            c = tr.word(seis::kShotStaticAuts) + tr.word(seis::kReceiverStaticAuts);
            break;
        case 3:
            // Already in samples, since preproc converted it.
            c = nbulk;
            break;
        case 4:
        case 6: {
            const bool ms = stat_type == 4;
            // The shot, receiver and CDP terms add up, each converted by itself: 3 ms and 5 ms at
            // 0.5 samples per ms give 1 + 2 = 3 samples. A trace whose number is not listed gets 0
            // for that term.
            if (num_shot > 0)
                c += user_static(shot_station, shot_static,
                                 tr.word(use_sseq ? seis::kSourceSequence : seis::kShotStation), ms,
                                 ctx.spms);
            c += user_static(rece_station, rece_static, tr.word(seis::kReceiverStation), ms,
                             ctx.spms);
            c += user_static(cdp_number, cdp_static, tr.word(seis::kCdp), ms, ctx.spms);
            break;
        }
        case 5:
            c = stat_to_samples(tr.word(seis::kDelay), ctx.spms);
            // The delay is now part of the shift, so the word is cleared; left in place, a later
            // correction by delay would apply it again.
            tr.word(seis::kDelay) = 0;
            break;
        default:
            break;
    }
    // The header word holds 16 bits and gets a limited value, while trace_shift below receives the
    // full shift.
    tr.word(seis::kAppliedStatic) = seis::clamp16(c);
    if (c != 0) tr.trace_shift(c, ctx.proc_samp);
    return Next::kGoOn;
}

void StatProc::postproc(RunContext&) {
    print(DEBUG, "\n*Stat ");
    if (stat_type == 2) {
        if (outside_table > 0)
            print(WARNING,
                  "%ld trace(s) outside the AUTS-table range: static 0 for the missing term",
                  outside_table);
        // Gives up the table's storage; preproc reads the file afresh when it runs again.
        table = AutsTable{};
    }
}
