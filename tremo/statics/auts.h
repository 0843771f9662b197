// *AUTS: surface-consistent automatic statics.  Every live trace is
// correlated with the pilot of its CDP inside a gate; the shifts, filed by
// source and receiver, are decomposed into one static per source and one per
// receiver, written to the AUTS table file for *STAT 2.  Traces pass unchanged.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tremo/statics/autsrese.h"

// Kinds of the data cards of *AUTS (END_AUTS: an operation card or the end of the deck).
enum autscardtype { PERC = 0, GCEN = 1, END_AUTS = 2 };

// One pass of the decomposition: each source static is the mean of its
// shifts less the receiver statics of the pass before; each receiver static
// the mean of the shifts less the new source statics.  xcor[s] holds the
// shifts of source s, rece_index[s] their receiver indexes.
void auts_pass(const std::vector<std::vector<int16_t>>& xcor,
               const std::vector<std::vector<int16_t>>& rece_index,
               const std::vector<int16_t>& nrece, std::vector<float>& shot_auts,
               std::vector<float>& rece_auts);

// The receiver and source blocks of the AUTS table.
void list_auts_blocks(std::FILE* f, int16_t min_shotnum, const std::vector<float>& shot_auts,
                      int16_t min_recenum, const std::vector<float>& rece_auts);

class Auts : public AutsRese {
  public:
    explicit Auts(RunContext& ctx);
    ~Auts() override;
    void preproc(RunContext& ctx) override;
    Next proc(RunContext& ctx) override;
    void postproc(RunContext& ctx) override;

  private:
    void assign_auts_parameter();
    void read_gcen_cards(RunContext& ctx);
    void auts_info() const;
    void auts_allocate(RunContext& ctx);
    void auts_deallocate();
    bool auts_get_pilot(RunContext& ctx);
    void auts_table(RunContext& ctx, int16_t shift);
    void init_static();
    void auts_iterative();
    void list_auts(std::FILE* f) const;
    void output_auts_table();

    std::vector<int16_t> gatecdp;
    std::vector<int16_t> gatetime;
    int16_t gatesize = 0;
    int16_t iteration = 1;
    std::string auts_file;
    int16_t total_shot = 0, total_rece = 0;
    int16_t min_shotnum = 0, min_recenum = 0;
    std::vector<float> shot_auts, rece_auts;
    std::vector<int16_t> nshot, nrece;
    std::vector<std::vector<int16_t>> xcor;
    std::vector<std::vector<int16_t>> rece_index;
    int16_t nstart = 0;
    float p_autocor = 0.0f;

    int num_outside = 0;     // measurements outside the survey ranges
    int16_t ranges[4] = {};  // words 84, 85, 82, 83 for the table file
};
