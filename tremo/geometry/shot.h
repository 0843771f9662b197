// Shots and stations: the SHOT card and the SN / SNSN cards after it.
//
// Every shot (SSN, word# 92) is fired at a shot station (word# 87) with one
// pattern; channel c (word# 8) records at the pattern's receiver station
// moved to the shot.  Each live channel becomes one entry of the sort table
// of its repeat shot (RN, word# 10), keyed by the sort's record and trace
// words.  The geometry of a trace is not stored: the deck position of the
// card of each SSN is, and assign_header reads that card again when the
// trace is output.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tremo/geometry/ptrn.h"
#include "tremo/geometry/shotutil.h"
#include "tremo/geometry/sortable.h"

class Shot : public Ptrn {
  public:
    Shot(def_cardtype card, RunContext& ctx);
    ~Shot() override;

    int find_repeatshot_index(int rn) const;
    long find_cardfilepos(int w92) const;
    // Source-receiver offset of a receiver station for the shot of sn, in
    // length units times hormult.
    int find_offset(const SnCard& sn, int rece) const;
    // Writes the geometry words of the current trace, SSN w92, channel w8.
    void assign_header(RunContext& ctx, int w92, int w8);
    void shot_deallocate();

    int16_t sn_linecount = 0;
    int32_t input_order = 0;  // a trace key counting traces: 32-bit, any number of them
    int16_t total_ssn = 0;
    std::vector<int16_t> ssn_list;
    std::vector<long> cardfilepos;
    // The SN / SNSN lines as read, by deck position: assign_header takes the
    // card of an SSN from here rather than seeking in the deck for every trace.
    std::map<long, std::string> card_text;
    int16_t sn_index = 0;
    int16_t firstssn = 32767, lastssn = -32768;
    int16_t maxrece = -32768, minrece = 32767;
    std::vector<std::unique_ptr<SortTable>> sort_tbl;
    // Per repeat shot and table entry (entries 0 and 1 are the sentinels).
    std::vector<std::vector<int16_t>> word8, word92, word87;
    std::vector<int32_t> total_trace;  // traces to sort per repeat shot
    std::vector<int16_t> repeatshot_number;
    int16_t total_repeatshot = 0;

  private:
    DataCardCount find_total_repeatshot();
    void find_total_trace();
    int num_goodtrace(const Card& card, int b);
    void shot_allocate();
    void read_sn(const DataCardCount& counted);
    // Enters the SSNs of one card (read at deck position position) into the
    // sort table of its repeat shot; steps sn along the card.
    void build_sort_table(SnCard& sn, long position, int pn_index, int rn_index);
    // The card field that holds the RN: 6 for SN, 14 for SNSN.
    static int rn_field(sortcardtype card);
};
