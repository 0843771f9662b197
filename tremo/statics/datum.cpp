/*
 * Turns elevations and near-surface velocities into static times in milliseconds, by one of two
 * routes. With a single model, interval_velocity supplies the layer velocities from the top down
 * and datum_static_correction adds up the time spent in each layer. With several models,
 * alvf_sectors prepares the slopes between neighbouring stations, sector_of picks the sector and
 * find_statcor evaluates it at the station. Nothing is kept between calls. Stations must ascend
 * and layer bottoms must descend.
 */
#include "tremo/statics/datum.h"

#include <cmath>

#include "common/convert.h"

// Subtracts the time spent in the layers above from the average time to bottom b. With surface
// 100, bottoms 80 and 50 and average velocities 1000 and 1250, layer 1 has c = 50, time = 0.02 and
// h = 30, giving 30 * 1250 / (50 - 25) = 1500. A result of -1 must not go into ivel, where the
// next layer down would divide by it.
int interval_velocity(const LayerModel& m, int b) {
    float c = m.surf_ele - m.ele[0];
    float time = 0.0f;
    float h = c;
    for (int i = 1; i <= b; ++i) {
        time += h / static_cast<float>(m.ivel[static_cast<size_t>(i - 1)]);
        h = m.ele[static_cast<size_t>(i - 1)] - m.ele[static_cast<size_t>(i)];
        c += h;
    }
    const float v = m.avel[static_cast<size_t>(b)];
    const float denominator = c - time * v;
    // An average velocity too high for the layers above has no interval velocity.
    if (!(denominator > 0.0f)) return -1;
    return seis::trunc32(h * v / denominator);
}

namespace {

// First layer whose bottom is not above z, else the deepest.
int layer_of(const LayerModel& m, float z) {
    const int n = static_cast<int>(m.ele.size());
    for (int i = 0; i < n; ++i)
        if (m.ele[static_cast<size_t>(i)] <= z) return i;
    return n - 1;
}

int to_ms(float t) {
    return seis::round32(static_cast<double>(t * 1000.0f));
}

}  // namespace

// Positive when the datum lies above x, negative when below. With bottoms 80 and 50 and velocities
// 1000 and 1500, going from x = 90 to d = 65 takes -15 / 1500 - 10 / 1000 = -0.020 s, or -20 ms.
// The top layer also serves elevations above the surface, and the deepest one those below its
// bottom.
int datum_static_correction(const LayerModel& m, float x, float d) {
    const int i = layer_of(m, x), b = layer_of(m, d);
    auto e = [&](int l) { return m.ele[static_cast<size_t>(l)]; };
    auto v = [&](int l) { return static_cast<float>(m.ivel[static_cast<size_t>(l)]); };
    float t = 0.0f;
    if (i == b) {
        t = (d - x) / v(b);
    } else if (i < b) {
        t = (d - e(b - 1)) / v(b);
        for (int l = i + 1; l <= b - 1; ++l) t += (e(l) - e(l - 1)) / v(l);
        t += (e(i) - x) / v(i);
    } else {
        t = (d - e(b)) / v(b);
        for (int l = b + 1; l <= i - 1; ++l) t += (e(l - 1) - e(l)) / v(l);
        t += (e(i - 1) - x) / v(i);
    }
    return to_ms(t);
}

namespace {

// Thickness-weighted mean gradient of the interval velocity per unit of elevation.
float gradient(const LayerModel& m) {
    auto e = [&](size_t l) { return m.ele[l]; };
    auto v = [&](size_t l) { return static_cast<float>(m.ivel[l]); };
    float g = (v(1) - v(0)) / (e(1) - e(0));
    float b = std::fabs(e(1) - e(0));
    for (size_t l = 2; l < m.ele.size(); ++l) {
        const float thick = std::fabs(e(l) - e(l - 1));
        // Running mean, with b the thickness covered so far: -20 over 30 followed by -40 over 10
        // gives -1000 / 40 = -25.
        g = (b * g + thick * (v(l) - v(l - 1)) / (e(l) - e(l - 1))) / (b + thick);
        b += thick;
    }
    return g;
}

}  // namespace

// Yields one sector fewer than there are models, and none for fewer than two. Neighbouring
// stations must differ, since delta is a divisor.
std::vector<sector_vel> alvf_sectors(const std::vector<int16_t>& sta,
                                     const std::vector<LayerModel>& models) {
    std::vector<sector_vel> out;
    for (size_t k = 0; k + 1 < models.size(); ++k) {
        // The previous sector's type tells whether its end gradient s1 can be carried on as this
        // sector's s0.
        const int b = k == 0 ? 0 : out[k - 1].type;
        const float delta = static_cast<float>(sta[k + 1] - sta[k]);
        const LayerModel &a = models[k], &z = models[k + 1];
        const size_t m = a.ele.size(), o = z.ele.size();
        sector_vel s;
        s.v00 = a.ivel[0];
        s.v10 = z.ivel[0];
        s.e00 = a.ele[0];
        s.e10 = z.ele[0];
        s.hfc = static_cast<float>(s.v10 - s.v00) / delta;
        s.hes = (s.e10 - s.e00) / delta;
        if (m + o == 2) {
            s.type = ALVF_ONE_LYR;
            if (b == ALVF_INTERP) {
                s.s0 = out[k - 1].s1;
                s.s1 = s.s0 + delta * s.hfc;
                s.hsc = (s.s1 - s.s0) / delta;
            }
        } else {
            s.type = ALVF_INTERP;
            // gradient reads layer 1, so it may only be given models of two or more layers. Here m
            // + o exceeds 2, so the larger of the two always qualifies and the smaller one is
            // tested first.
            if (m >= o) {
                s.s0 = gradient(a);
                s.s1 = o > 1 ? gradient(z) : s.s0 + delta * s.hfc;
            } else {
                s.s1 = gradient(z);
                if (m > 1)
                    s.s0 = gradient(a);
                else if (b == ALVF_INTERP && k > 0)
                    s.s0 = out[k - 1].s1;
                else
                    s.s0 = s.s1 - delta * s.hfc;
            }
            s.hsc = (s.s1 - s.s0) / delta;
        }
        out.push_back(s);
    }
    return out;
}

int sector_of(const std::vector<int16_t>& sta, int s) {
    int k = 0;
    // Subtracting after the cast to int gives -1 for a lone station instead of wrapping round, so
    // the scan ends at once. With stations 10, 20, 30, station 20 falls in sector 1, and so does
    // 35.
    const int last = static_cast<int>(sta.size()) - 2;
    while (k < last && s >= sta[static_cast<size_t>(k + 1)]) ++k;
    return k;
}

int find_statcor(const std::vector<int16_t>& sta, const std::vector<sector_vel>& sector, int s,
                 int k, float d, float e) {
    const sector_vel& c = sector[static_cast<size_t>(k)];
    float dist = static_cast<float>(s - sta[static_cast<size_t>(k)]);
    // Stations before the first model take its values unchanged; those past the last one are
    // extrapolated with the last sector's slopes.
    if (dist < 0) dist = 0;
    const float e0 = c.e00 + c.hes * dist;
    const float v = static_cast<float>(c.v00 + seis::trunc32(c.hfc * dist));
    const float g = c.s0 + c.hsc * dist;
    // Sums travel time in steps of 0.1 elevation units, so a height of 5 takes 50 steps. It serves
    // the part below e0; when both elevations lie above e0, the whole path takes the constant v.
    auto integral = [&](float h) {
        const int n = seis::round32(h / 0.1f);
        float sum = 0.0f;
        for (int i = 1; i <= n; ++i) sum += 0.1f / (v + static_cast<float>(i) * 0.1f * g);
        return sum;
    };
    float t;
    if (d >= e)
        t = e <= e0 ? integral(e0 - e) + (d - e0) / v : (d - e) / v;
    else
        t = d <= e0 ? -integral(e0 - d) - (e - e0) / v : -(e - d) / v;
    return to_ms(t);
}

float station_datum(const std::vector<int16_t>& ref_sta, const std::vector<float>& ref_datum,
                    int s) {
    const size_t n = ref_sta.size();
    // The two end tests also guarantee that the unbounded scan below stops, at a k where ref_sta[k
    // - 1] < s <= ref_sta[k], so the slope never divides by zero. With datums 100 at station 10
    // and 120 at 20, station 15 gets 110.
    if (s <= ref_sta[0]) return ref_datum[0];
    if (s >= ref_sta[n - 1]) return ref_datum[n - 1];
    size_t k = 1;
    while (s > ref_sta[k]) ++k;
    const float slope =
        (ref_datum[k] - ref_datum[k - 1]) / static_cast<float>(ref_sta[k] - ref_sta[k - 1]);
    return ref_datum[k - 1] + static_cast<float>(s - ref_sta[k - 1]) * slope;
}
