// Datum statics from elevations: the vertical travel time between a
// station's elevation and the datum through a layered near-surface model.
#pragma once

#include <cstdint>
#include <vector>

// One layered model: surface elevation, layer-bottom elevations (decreasing),
// average velocities from the surface to each bottom, interval velocities.
struct LayerModel {
    float surf_ele = 0.0f;
    std::vector<float> ele;
    std::vector<int16_t> avel;
    std::vector<int16_t> ivel;  // filled layer by layer with interval_velocity
};

// Interval velocity of layer b from the average velocity to its bottom and the
// interval velocities of the layers above (ivel[0..b-1]); truncated toward zero.
int interval_velocity(const LayerModel& m, int b);

// Static in ms (rounded) from elevation x to datum d through a single model.
int datum_static_correction(const LayerModel& m, float x, float d);

enum alvftype { SINGLE_ALVF = 0, ALVF_ONE_LYR = 1, ALVF_INTERP = 2 };

// Interpolation between two neighbouring model stations.
struct sector_vel {
    alvftype type = SINGLE_ALVF;
    int16_t v00 = 0, v10 = 0;
    float e00 = 0, e10 = 0, s0 = 0, s1 = 0, hfc = 0, hes = 0, hsc = 0;
};

// Sectors between neighbouring models at stations sta.
std::vector<sector_vel> alvf_sectors(const std::vector<int16_t>& sta,
                                     const std::vector<LayerModel>& models);

// Sector of station s among model stations sta.
int sector_of(const std::vector<int16_t>& sta, int s);

// Static in ms (rounded) from elevation e to datum d at station s in sector k.
int find_statcor(const std::vector<int16_t>& sta, const std::vector<sector_vel>& sector, int s,
                 int k, float d, float e);

// Datum of station s, piecewise linear through the pairs, constant outside.
float station_datum(const std::vector<int16_t>& ref_sta, const std::vector<float>& ref_datum,
                    int s);
