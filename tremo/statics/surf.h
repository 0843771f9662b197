// *SURF: datum statics from station elevations.
//
// ALVF cards give the near-surface model (one card for the line, or one per
// model station, interpolated between them), SE cards the source and
// receiver elevation of the stations.  Every live trace gets words 21, 23
// and 27 (elevations, datum) and the datum statics in ms in words 50 and 51,
// which *STAT 1 applies.
#pragma once

#include <cstdint>
#include <vector>

#include "tremo/control/proc.h"
#include "tremo/statics/datum.h"

class Alvf : public Process {
  public:
    Alvf();
    ~Alvf() override;

  protected:
    // Static from elevation x to datum d at station s, in ms.
    int station_static(int s, float d, float x) const;

    float datum = 0.0f;
    LayerModel single;  // one ALVF card
    std::vector<float> sta_datum;
    std::vector<float> datum_ref_datum;
    std::vector<int16_t> datum_ref_sta;
    int16_t num_datum = 0;
    bool single_datum = true;
    std::vector<sector_vel> sector;
    std::vector<int16_t> sta;        // model stations (several ALVF cards)
    std::vector<LayerModel> models;  // one per model station
    int16_t total_alvf = 0;

  private:
    DataCardCount find_total_alvf();
    void read_single_alvf(const Card& card);
    void assign_alvf_sta(const Card& card, int k);
};

class Se : public Alvf {
  public:
    Se();
    ~Se() override;

  protected:
    int16_t nsta = 0, nSE = 0, firststa = 0;
    std::vector<int16_t> shot_dstat, rece_dstat;
    std::vector<float> shot_ele, rece_ele;

  private:
    DataCardCount find_total_station();
    void assign_elevation(const DataCardCount& counted);
    void fill_station(int index, float source, float receiver);
};

class Surf : public Se {
  public:
    explicit Surf(RunContext& ctx);
    ~Surf() override;
    void preproc(RunContext& ctx) override;
    Next proc(RunContext& ctx) override;
    void postproc(RunContext& ctx) override;

  private:
    void surf_info() const;
};
