/*
 * Supplies the velocity a moveout needs at a CDP, as one value or as squared velocities per
 * sample. prepare classifies the functions and does the work common to all CDPs, so it must run
 * before at_cdp, which interpolates between the neighbouring functions where there are several.
 * The squared table is shared state, rebuilt when the CDP changes. The Dix interval velocity
 * stands apart and keeps no state.
 */
#include "dsp/velocity.h"

#include <cmath>

namespace seis::nmo {

// A single function with more than one pair makes the whole set vary in time; those with one pair
// then count as constant.
velftype define_velftype(const std::vector<VelocityFunction>& functions) {
    bool several_pairs = false;
    for (const auto& f : functions) several_pairs = several_pairs || f.t.size() > 1;
    if (functions.size() == 1) return several_pairs ? FUNC_FIX : VEL_FIX;
    return several_pairs ? FUNC_INTERP : VEL_INTERP;
}

// Linear between pairs, constant outside them: pairs (100, 2000) and (200, 3000) give 2500 at
// sample 150. k carries on from loop to loop, so f needs at least one pair and ascending times.
void time_interp(const VelocityFunction& f, std::vector<float>& v) {
    const int p = static_cast<int>(v.size());
    const size_t pairs = f.t.size();
    int k = 0;
    for (; k < p && k < f.t[0]; ++k) v[static_cast<size_t>(k)] = f.vt[0];
    for (size_t j = 1; j < pairs; ++j) {
        const int t0 = f.t[j - 1], t1 = f.t[j];
        const float v0 = f.vt[j - 1], dv = static_cast<float>(f.vt[j] - f.vt[j - 1]);
        for (; k < p && k < t1; ++k)
            v[static_cast<size_t>(k)] =
                v0 + dv * static_cast<float>(k - t0) / static_cast<float>(t1 - t0);
    }
    for (; k < p; ++k) v[static_cast<size_t>(k)] = f.vt[pairs - 1];
}

// Needs a non-empty list in ascending CDP order. Equal indices mean no interpolation: for CDPs 10,
// 20, 30, c = 20 gives {1, 1} and c = 25 gives {1, 2}.
std::pair<int, int> find_cdpindex_pair(const std::vector<VelocityFunction>& functions, int c) {
    const int last = static_cast<int>(functions.size()) - 1;
    if (c <= functions[0].cdp) return {0, 0};
    if (c >= functions[static_cast<size_t>(last)].cdp) return {last, last};
    // c is below the last CDP here, so the search stops before i + 1 leaves the list.
    int i = 0;
    while (functions[static_cast<size_t>(i + 1)].cdp <= c) ++i;
    if (functions[static_cast<size_t>(i)].cdp == c) return {i, i};
    return {i, i + 1};
}

void VelocityModel::prepare(std::vector<VelocityFunction> functions, int p) {
    fn = std::move(functions);
    velf = define_velftype(fn);
    // Otherwise a CDP seen before would reuse squares of the previous functions.
    have_cdp = false;
    switch (velf) {
        case VEL_FIX:
            cur_vel = fn[0].vt[0];
            break;
        case FUNC_FIX:
            v0.assign(static_cast<size_t>(p), 0.0f);
            time_interp(fn[0], v0);
            take_squares(v0);
            v0.clear();
            break;
        case FUNC_INTERP:
            v0.assign(static_cast<size_t>(p), 0.0f);
            v1.assign(static_cast<size_t>(p), 0.0f);
            cur_vel2.assign(static_cast<size_t>(p), 0.0f);
            break;
        case VEL_INTERP:
            break;
    }
}

void VelocityModel::release() {
    cur_vel2 = {};
    v0 = {};
    v1 = {};
    have_cdp = false;
}

void VelocityModel::take_squares(const std::vector<float>& v) {
    cur_vel2.resize(v.size());
    for (size_t k = 0; k < v.size(); ++k) cur_vel2[k] = v[k] * v[k];
    vmin = v.empty() ? 0.0f : v.front();
    vmax2 = v.empty() ? 0.0f : v.back() * v.back();
}

float VelocityModel::find_cur_vel(int c) const {
    auto [i0, i1] = find_cdpindex_pair(fn, c);
    const auto& f0 = fn[static_cast<size_t>(i0)];
    if (i0 == i1) return f0.vt[0];
    const auto& f1 = fn[static_cast<size_t>(i1)];
    return static_cast<float>(f0.vt[0]) + static_cast<float>(f1.vt[0] - f0.vt[0]) *
                                              static_cast<float>(c - f0.cdp) /
                                              static_cast<float>(f1.cdp - f0.cdp);
}

void VelocityModel::find_cur_vel2(int c) {
    // Traces of one gather share their CDP: the squared velocities are tabled
    // once per CDP.
    if (have_cdp && cur_cdp == c) return;
    have_cdp = true;
    cur_cdp = c;
    auto [i0, i1] = find_cdpindex_pair(fn, c);
    const auto& f0 = fn[static_cast<size_t>(i0)];
    time_interp(f0, v0);
    if (i0 == i1) {
        take_squares(v0);
        return;
    }
    const auto& f1 = fn[static_cast<size_t>(i1)];
    time_interp(f1, v1);
    const float dc = static_cast<float>(c - f0.cdp);
    const float span = static_cast<float>(f1.cdp - f0.cdp);
    for (size_t k = 0; k < v0.size(); ++k) {
        // Interpolated before squaring: midway between 2000 and 3000 this gives 2500 squared,
        // 6250000, not the squares' mean, 6500000.
        const float v = v0[k] + (v1[k] - v0[k]) * dc / span;
        cur_vel2[k] = v * v;
    }
    vmin = v0.empty() ? 0.0f : std::sqrt(cur_vel2.front());
    vmax2 = v0.empty() ? 0.0f : cur_vel2.back();
}

NmoVelocity VelocityModel::at_cdp(int c) {
    NmoVelocity vel;
    switch (velf) {
        case VEL_FIX:
            vel.v = cur_vel;
            return vel;
        case VEL_INTERP:
            vel.v = find_cur_vel(c);
            return vel;
        case FUNC_INTERP:
            find_cur_vel2(c);
            break;
        case FUNC_FIX:
            break;
    }
    vel.vel2 = cur_vel2;
    vel.vmin = vmin;
    vel.vmax2 = vmax2;
    return vel;
}

double dix_interval_velocity(double t0, double v0, double t1, double v1) {
    // Written negated so that a time that is not a number also gives 0.
    if (!(t1 > t0)) return 0.0;
    const double vint2 = (v1 * v1 * t1 - v0 * v0 * t0) / (t1 - t0);
    // 0 marks an interval with no real velocity, which pick_spectrum takes as a conflict.
    return vint2 > 0 ? std::sqrt(vint2) : 0.0;
}

}  // namespace seis::nmo
