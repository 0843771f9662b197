// Datum statics from elevations: interval velocities, single-model statics,
// station-model interpolation and the interpolated datum.
#include "tremo/statics/datum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

LayerModel model(float surface, std::vector<float> ele, std::vector<int16_t> avel) {
    LayerModel m;
    m.surf_ele = surface;
    m.ele = std::move(ele);
    m.avel = std::move(avel);
    for (size_t i = 0; i < m.ele.size(); ++i)
        m.ivel.push_back(static_cast<int16_t>(interval_velocity(m, static_cast<int>(i))));
    return m;
}

TEST(Datum, IntervalVelocitiesAndStaticOfTwoLayers) {
    const auto m = model(100.0f, {90.0f, 50.0f}, {1000, 1500});
    EXPECT_EQ(m.ivel, (std::vector<int16_t>{1000, 1714}));  // 40 * 1500 / (50 - 15)
    // -40/1714 - 10/1000 s.
    EXPECT_EQ(datum_static_correction(m, 100.0f, 50.0f), -33);
    // And back: the station below the datum gets the opposite sign.
    EXPECT_EQ(datum_static_correction(m, 50.0f, 100.0f), 33);
    // Within one layer.
    EXPECT_EQ(datum_static_correction(m, 95.0f, 92.0f), -3);
    // An average velocity no layer below can reach.
    LayerModel bad = model(100.0f, {90.0f}, {1000});
    bad.ele.push_back(80.0f);
    bad.avel.push_back(30000);
    EXPECT_LT(interval_velocity(bad, 1), 0);
}

TEST(Datum, StaticAcrossThreeLayers) {
    LayerModel m;
    m.surf_ele = 100.0f;
    m.ele = {90.0f, 60.0f, 0.0f};
    m.ivel = {1000, 2000, 3000};
    // (95 - 90)/1000 + (90 - 60)/2000 + (60 - 40)/3000 s = 26.67 ms.
    EXPECT_EQ(datum_static_correction(m, 40.0f, 95.0f), 27);
    EXPECT_EQ(datum_static_correction(m, 95.0f, 40.0f), -27);
    // Below all bottoms: the deepest layer.
    EXPECT_EQ(datum_static_correction(m, -30.0f, -60.0f), -10);
}

TEST(Datum, InterpolatedDatum) {
    const std::vector<int16_t> s = {1, 11};
    const std::vector<float> d = {50.0f, 60.0f};
    EXPECT_FLOAT_EQ(station_datum(s, d, 6), 55.0f);
    EXPECT_FLOAT_EQ(station_datum(s, d, 1), 50.0f);
    EXPECT_FLOAT_EQ(station_datum(s, d, -4), 50.0f);
    EXPECT_FLOAT_EQ(station_datum(s, d, 11), 60.0f);
    EXPECT_FLOAT_EQ(station_datum(s, d, 40), 60.0f);
    EXPECT_FLOAT_EQ(station_datum({1, 11, 21}, {50.0f, 60.0f, 40.0f}, 16), 50.0f);
}

TEST(Datum, OneLayerStationModelsInterpolateLinearly) {
    // Two one-layer models: velocity 1000 at station 10, 2000 at station 20,
    // layer bottom 90 at both; surfaces above.
    const std::vector<int16_t> sta = {10, 20};
    const std::vector<LayerModel> models = {model(100.0f, {90.0f}, {1000}),
                                            model(100.0f, {90.0f}, {2000})};
    const auto sector = alvf_sectors(sta, models);
    ASSERT_EQ(sector.size(), 1u);
    EXPECT_EQ(sector[0].type, ALVF_ONE_LYR);
    EXPECT_FLOAT_EQ(sector[0].hfc, 100.0f);
    EXPECT_EQ(sector_of(sta, 5), 0);
    EXPECT_EQ(sector_of(sta, 25), 0);
    // Station 15: V = 1500, no gradient; elevation 100 to datum 90 (datum
    // below: D < E, D <= e0): -(100 - 90)/1500 s.
    EXPECT_EQ(find_statcor(sta, sector, 15, 0, 90.0f, 100.0f), -7);
    // Datum above the station, station within the layer: (95 - 92)/1500 s.
    EXPECT_EQ(find_statcor(sta, sector, 15, 0, 95.0f, 92.0f), 2);
    // Before the first model station the first model holds: 10 / 1000 s.
    EXPECT_EQ(find_statcor(sta, sector, 3, 0, 90.0f, 100.0f), -10);
}

TEST(Datum, GradientBelowTheFirstLayer) {
    // Two two-layer models alike: interval velocities 1000 and 3000 over
    // bottoms 90 and 50, gradient (3000 - 1000) / (50 - 90) = -50 per unit.
    LayerModel a;
    a.surf_ele = 100.0f;
    a.ele = {90.0f, 50.0f};
    a.avel = {1000, 2000};
    a.ivel = {1000, 3000};
    const std::vector<int16_t> sta = {1, 5};
    const auto sector = alvf_sectors(sta, {a, a});
    ASSERT_EQ(sector[0].type, ALVF_INTERP);
    EXPECT_FLOAT_EQ(sector[0].s0, -50.0f);
    EXPECT_FLOAT_EQ(sector[0].s1, -50.0f);
    // Station at 80, datum 90 (D >= E, E <= e0 = 90): the sum over 100 steps
    // of 0.1 / (1000 - 5 n) seconds, the datum standing on the boundary.
    double t = 0;
    for (int n = 1; n <= 100; ++n) t += 0.1 / (1000.0 + n * 0.1 * -50.0);
    EXPECT_EQ(find_statcor(sta, sector, 3, 0, 90.0f, 80.0f),
              static_cast<int>(std::lround(t * 1000.0)));
}

}  // namespace
