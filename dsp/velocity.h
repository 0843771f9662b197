// The stacking-velocity model of *NMOT: velocity functions of (time,
// velocity) pairs at increasing CDP numbers, interpolated linearly in time and
// between CDPs.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "dsp/moveout.h"

namespace seis::nmo {

// Kind of model, chosen by the number of functions and of pairs.
enum velftype { VEL_FIX = 0, FUNC_FIX = 1, VEL_INTERP = 2, FUNC_INTERP = 3 };

// One function: its CDP and its pairs, times increasing (ms as read from the
// deck, samples once converted), velocities in length unit per second.
struct VelocityFunction {
    int16_t cdp = 0;
    std::vector<int16_t> t;
    std::vector<int16_t> vt;
};

velftype define_velftype(const std::vector<VelocityFunction>& functions);

// The function sampled at every sample k below v.size(): the first velocity
// before the first time, linear between pairs, the last velocity from the
// last time on.
void time_interp(const VelocityFunction& f, std::vector<float>& v);

// Indexes of the functions that bracket CDP c: both the first at or below the
// first CDP, both the last at or above the last, both one function at its own
// CDP, else the two neighbours.
std::pair<int, int> find_cdpindex_pair(const std::vector<VelocityFunction>& functions, int c);

class VelocityModel {
  public:
    // Takes the functions with their times already in samples and prepares
    // the work arrays for p output samples.
    void prepare(std::vector<VelocityFunction> functions, int p);
    // Frees the work arrays.
    void release();

    velftype kind() const { return velf; }

    // The velocity of a trace at CDP c.  The spans it holds stay valid until
    // the next call.
    NmoVelocity at_cdp(int c);

  private:
    float find_cur_vel(int c) const;
    void find_cur_vel2(int c);
    void take_squares(const std::vector<float>& v);

    std::vector<VelocityFunction> fn;
    velftype velf = VEL_FIX;
    float cur_vel = 0.0f;
    std::vector<float> cur_vel2, v0, v1;
    float vmin = 0.0f;
    float vmax2 = 0.0f;
    // FUNC_INTERP: the CDP whose squared velocities cur_vel2 holds.
    bool have_cdp = false;
    int cur_cdp = 0;
};

// Interval velocity (Dix) between two stacking velocities v0 at time t0 and
// v1 at t1 > t0 (any one time unit): the square root of
// (v1^2 t1 - v0^2 t0) / (t1 - t0).  Returns 0 when that is not real (the
// squared value is not above 0) or t1 <= t0.
double dix_interval_velocity(double t0, double v0, double t1, double v1);

}  // namespace seis::nmo
