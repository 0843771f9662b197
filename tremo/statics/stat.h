// *STAT: static corrections.
//
// Shifts every live trace by a static correction in samples, stored in
// word# 52.  Options: 1 datum statics of words 50/51 (ms), 2 the AUTS table
// file, 3 one bulk shift (ms), 4 user-defined statics in ms on SHOT/SSEQ,
// RECE and CDP lines, 5 the recording delay of word# 55, 6 as 4 in samples.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tremo/control/proc.h"

// trunc(ms * spms), the product formed at full precision.
int stat_to_samples(int ms, float spms);

// Correction of option 1: the sum of word# 50 and word# 51 as a 16-bit
// integer, converted to samples.
int elevation_static(int16_t source_ms, int16_t receiver_ms, float spms);

// First entry of keys equal to key, -1 when there is none.
int index_lookup(const std::vector<int16_t>& keys, int16_t key);

// Term of one user-defined list for the key: 0 without an entry, else the
// static converted to samples (in_ms) or as it stands.
int user_static(const std::vector<int16_t>& keys, const std::vector<int16_t>& statics, int16_t key,
                bool in_ms, float spms);

// The static table written by *AUTS.
struct AutsTable {
    int16_t min_shotnum = 0;
    int16_t min_recenum = 0;
    std::vector<int16_t> shot_static;
    std::vector<int16_t> rece_static;
    // Term of a source sequence number / receiver station; 0 outside the table.
    int shot(int16_t ssn) const;
    int rece(int16_t station) const;
    bool covers(int16_t ssn, int16_t station) const;
};

enum class AutsRead { OK, NO_FILE, FORMAT };

// Reads an AUTS table file; every line read is handed to echo as read.
AutsRead read_auts_file(const std::string& path, AutsTable& table,
                        const std::function<void(const char*)>& echo);

enum user_defined_type { SHOT_LINE = 0, SSEQ_LINE = 1, RECE_LINE = 2, CDP_LINE = 3 };

class StatProc : public Process {
  public:
    explicit StatProc(RunContext& ctx);
    ~StatProc() override;
    void preproc(RunContext& ctx) override;
    Next proc(RunContext& ctx) override;
    void postproc(RunContext& ctx) override;
    bool per_trace() const override { return true; }
    void prepare_workers(size_t workers, size_t slots) override;
    void proc_in_order(RunContext& ctx) override;

  private:
    DataCardCount option4_findsize();
    void check_ascending(const Card& card, user_defined_type kind);
    void option4_read(const DataCardCount& counted);
    void stat_info() const;
    void option4_info() const;
    void read_auts_table();

    int16_t stat_type = 0;
    std::string auts_table_file;
    AutsTable table;            // option 2, read in every preproc
    long outside_table = 0;     // option 2: live traces the table does not cover
    std::vector<char> outside;  // option 2: whether the trace in flight was one
    int16_t nbulk = 0;
    bool use_sseq = true;
    int16_t num_shot = 0, num_rece = 0, num_cdp = 0;
    std::vector<int16_t> shot_station, rece_station, cdp_number;
    std::vector<int16_t> shot_static, rece_static, cdp_static;
    // Key-order state of the counting pass.
    bool first_shot = true, first_rece = true, first_cdp = true;
    user_defined_type group = SHOT_LINE;
    int last_key = 0;
};
