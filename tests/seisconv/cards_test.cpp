// The geometry cards worked out from source and receiver positions.  Every
// expected deck below is derived by hand from the positions of its case.
#include "seisconv/cards.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "seisconv/cards_check.h"

namespace {

using seisconv::CardOptions;
using seisconv::geometry_cards;
using seisconv::TraceGeometry;

// One shot record: channels 1, 2, ... at the receiver positions given.
void add_shot(std::vector<TraceGeometry>& t, int record, double sx, const std::vector<double>& rx) {
    for (size_t c = 0; c < rx.size(); ++c)
        t.push_back({record, static_cast<int>(c + 1), sx, rx[c], {}, {}, {}});
}

std::vector<double> positions(double first, int n, double step) {
    std::vector<double> x;
    for (int k = 0; k < n; ++k) x.push_back(first + k * step);
    return x;
}

struct Case {
    const char* name;
    std::vector<TraceGeometry> traces;
    CardOptions opts;
    std::string expected;  // the whole deck, or the error message
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

// Roll-along: three shots 10 apart, each with four receivers at 10 to 40
// beyond it.  Stations are positions / 10: shots 10, 11, 12, receivers one to
// four stations ahead; one pattern, one SNSN card.
Case roll_along() {
    Case c{"roll_along", {}, {}, ""};
    for (int k = 0; k < 3; ++k)
        add_shot(c.traces, k + 1, 100 + 10 * k, positions(110 + 10 * k, 4, 10));
    c.expected =
        "! Geometry cards for *SORT: station 10 at position 100, stations 10 apart\n"
        "! CDP = shot station + receiver station: midpoints binned every 5 (half a station)\n"
        "! The headers state no length unit: meters assumed (PTRN field 3: 0 feet, 1 meters)\n"
        "PTRN 10 4 1\n"
        "PN 1 10 11 4 1\n"
        "SHOT\n"
        "SNSN < 1 3 1 > < 10 12 1 > 1\n";
    return c;
}

// Fixed spread at 0, 5, 10, 15 (stations 0 to 3) with shots moving through
// stations -1, 4 and 8, and a fourth shot again at -1: one pattern per shot
// position, the fourth shot reusing the first.
Case fixed_spread() {
    Case c{"fixed_spread_moving_shots", {}, {}, ""};
    const double sx[] = {-5, 20, 40, -5};
    for (int k = 0; k < 4; ++k) add_shot(c.traces, k + 1, sx[k], positions(0, 4, 5));
    c.expected =
        "! Geometry cards for *SORT: station -1 at position -5, stations 5 apart\n"
        "! CDP = shot station + receiver station: midpoints binned every 2.5 (half a station)\n"
        "! The headers state no length unit: meters assumed (PTRN field 3: 0 feet, 1 meters)\n"
        "PTRN 5 4 1\n"
        "PN 1 -1 0 4 1\n"
        "PN 2 4 0 4 1\n"
        "PN 3 8 0 4 1\n"
        "SHOT\n"
        "SN 1 -1 1\n"
        "SN 2 4 2\n"
        "SN 3 8 3\n"
        "SN 4 -1 1\n";
    return c;
}

// Split spread, spacing 2.5: channels 1-3 at three to one stations behind the
// shot, 4-6 one to three ahead; SSNs 10, 12, 14 at stations 100, 102, 104.
// Channel 5 is missing from every record: the pattern fills it on the line of
// its neighbours (+2) and the SNSN card omits it.  Channel 2 is also missing
// from record 16 (station 106), which therefore gets a card of its own.
Case split_spread_missing_channel() {
    Case c{"split_spread_missing_channel", {}, {}, ""};
    const int rel[] = {-3, -2, -1, 1, 2, 3};
    for (int k = 0; k < 4; ++k) {
        double st = 100 + 2 * k;
        for (int ch = 1; ch <= 6; ++ch) {
            if (ch == 5 || (k == 3 && ch == 2)) continue;
            c.traces.push_back({10 + 2 * k, ch, st * 2.5, (st + rel[ch - 1]) * 2.5, {}, {}, {}});
        }
    }
    c.expected =
        "! Geometry cards for *SORT: station 97 at position 242.5, stations 2.5 apart\n"
        "! CDP = shot station + receiver station: midpoints binned every 1.25 (half a station)\n"
        "! The headers state no length unit: meters assumed (PTRN field 3: 0 feet, 1 meters)\n"
        "PTRN 2.5 6 1\n"
        "PN 1 100 97 3 1 101 3 1\n"
        "SHOT\n"
        "SNSN < 10 14 2 > < 100 104 2 > 1 0 0 1 5 5\n"
        "SN 16 106 1 0 0 1 2 2 5 5\n";
    return c;
}

// Receivers at 0, 10, 25 (intervals 10 and 15): the common spacing found is 5.
Case spacing_found() {
    Case c{"spacing_found_as_common_interval", {}, {}, ""};
    add_shot(c.traces, 7, 0, {0, 10, 25});
    c.expected =
        "! Geometry cards for *SORT: station 0 at position 0, stations 5 apart\n"
        "! CDP = shot station + receiver station: midpoints binned every 2.5 (half a station)\n"
        "! The headers state no length unit: meters assumed (PTRN field 3: 0 feet, 1 meters)\n"
        "PTRN 5 3 1\n"
        "PN 1 0 0 2 2 5 1 1\n"
        "SHOT\n"
        "SN 7 0 1\n";
    return c;
}

// Receivers 10 apart, shots halfway between them: with the spacing 5 given,
// receivers stand on every second station.
Case spacing_given() {
    Case c{"spacing_given_halves_the_receiver_interval", {}, {}, ""};
    add_shot(c.traces, 1, 5, positions(10, 3, 10));
    add_shot(c.traces, 2, 15, positions(20, 3, 10));
    c.opts.station_spacing = 5;
    c.expected =
        "! Geometry cards for *SORT: station 1 at position 5, stations 5 apart\n"
        "! CDP = shot station + receiver station: midpoints binned every 2.5 (half a station)\n"
        "! The headers state no length unit: meters assumed (PTRN field 3: 0 feet, 1 meters)\n"
        "PTRN 5 3 1\n"
        "PN 1 1 2 3 2\n"
        "SHOT\n"
        "SNSN < 1 2 1 > < 1 3 2 > 1\n";
    return c;
}

// Receivers off the position-0 grid (1.25 + 2.5 k): stations count from the
// first receiver.
Case stations_from_first_receiver() {
    Case c{"stations_from_first_receiver", {}, {}, ""};
    add_shot(c.traces, 3, 6.25, {1.25, 3.75, 8.75});
    c.expected =
        "! Geometry cards for *SORT: station 0 at position 1.25, stations 2.5 apart\n"
        "! CDP = shot station + receiver station: midpoints binned every 1.25 (half a station)\n"
        "! The headers state no length unit: meters assumed (PTRN field 3: 0 feet, 1 meters)\n"
        "PTRN 2.5 3 1\n"
        "PN 1 2 0 2 1 3 1 1\n"
        "SHOT\n"
        "SN 3 2 1\n";
    return c;
}

// Surveyed receivers strayed up to 4 % of the spacing from a plan of 10
// (least-squares spacing 9.96): the spacing written is the plan's, every
// position goes to its nearest station, the shot at 0.3 to station 0.
Case surveyed_positions() {
    Case c{"surveyed_positions_snap_to_stations", {}, {}, ""};
    add_shot(c.traces, 1, 0.3, {0, 10.4, 19.7, 30.2, 39.9});
    c.expected =
        "! Geometry cards for *SORT: station 0 at position 0, stations 10 apart\n"
        "! CDP = shot station + receiver station: midpoints binned every 5 (half a station)\n"
        "! The headers state no length unit: meters assumed (PTRN field 3: 0 feet, 1 meters)\n"
        "PTRN 10 5 1\n"
        "PN 1 0 0 5 1\n"
        "SHOT\n"
        "SN 1 0 1\n";
    return c;
}

// Positions far from 0: position / 10 would exceed 16-bit station numbers,
// so the stations count from 1 at the lowest position.
Case stations_from_one() {
    Case c{"stations_counted_from_one", {}, {}, ""};
    add_shot(c.traces, 1, 500000, positions(500010, 3, 10));
    add_shot(c.traces, 2, 500020, positions(500030, 3, 10));
    c.expected =
        "! Geometry cards for *SORT: station 1 at position 500000, stations 10 apart\n"
        "! CDP = shot station + receiver station: midpoints binned every 5 (half a station)\n"
        "! The headers state no length unit: meters assumed (PTRN field 3: 0 feet, 1 meters)\n"
        "PTRN 10 3 1\n"
        "PN 1 1 2 3 1\n"
        "SHOT\n"
        "SNSN < 1 2 1 > < 1 3 2 > 1\n";
    return c;
}

// More traces than one sort table holds (32765): the deck says so.
Case beyond_one_sort_table() {
    Case c{"more_traces_than_one_sort", {}, {}, ""};
    add_shot(c.traces, 1, 0, positions(1, 16383, 1));
    add_shot(c.traces, 2, 1, positions(2, 16383, 1));
    c.expected =
        "! Geometry cards for *SORT: station 0 at position 0, stations 1 apart\n"
        "! CDP = shot station + receiver station: midpoints binned every 0.5 (half a station)\n"
        "! 32766 traces: one *SORT pass sorts at most 32765; sort the survey in parts\n"
        "! The headers state no length unit: meters assumed (PTRN field 3: 0 feet, 1 meters)\n"
        "PTRN 1 16383 1\n"
        "PN 1 0 1 16383 1\n"
        "SHOT\n"
        "SNSN < 1 2 1 > < 0 1 1 > 1\n";
    return c;
}

// Elevations: SSN 1 at station 0 (surface 100, shot 2 deep), SSN 2 at station
// 1 (surface 101, 1.5 deep); receivers at stations 1 and 2, then 2 and 3, at
// 101, 102.5 and 104.  Station 0 has no receiver: its receiver elevation is
// the surface at the shot.  Stations 2 and 3 have no shot: one elevation.
Case elevations() {
    Case c{"se_cards_with_shot_depths", {}, {}, ""};
    auto tr = [](int rec, int ch, double sx, double rx, double se, double re, double d) {
        return TraceGeometry{rec, ch, sx, rx, se, re, d};
    };
    c.traces = {tr(1, 1, 0, 10, 100, 101, 2), tr(1, 2, 0, 20, 100, 102.5, 2),
                tr(2, 1, 10, 20, 101, 102.5, 1.5), tr(2, 2, 10, 30, 101, 104, 1.5)};
    c.expected =
        "! Geometry cards for *SORT: station 0 at position 0, stations 10 apart\n"
        "! CDP = shot station + receiver station: midpoints binned every 5 (half a station)\n"
        "! The headers state no length unit: meters assumed (PTRN field 3: 0 feet, 1 meters)\n"
        "PTRN 10 2 1\n"
        "PN 1 0 1 2 1\n"
        "SHOT\n"
        "SNSN < 1 2 1 > < 0 1 1 > 1\n"
        "! SE cards for *SURF: put them under *SURF after its ALVF card\n"
        "SE 0 98 100\n"
        "SE 1 99.5 101\n"
        "SE 2 102.5\n"
        "SE 3 104\n";
    return c;
}

// The roll-along line with its unit stated, feet: no comment, field 3 = 0.
Case roll_along_feet() {
    Case c = roll_along();
    c.name = "unit_feet";
    c.opts.length_unit = 0;
    c.expected =
        "! Geometry cards for *SORT: station 10 at position 100, stations 10 apart\n"
        "! CDP = shot station + receiver station: midpoints binned every 5 (half a station)\n"
        "PTRN 10 4 0\n"
        "PN 1 10 11 4 1\n"
        "SHOT\n"
        "SNSN < 1 3 1 > < 10 12 1 > 1\n";
    return c;
}

// A source between stations (position 5 on a grid of 10): it stands at
// its nearest station, 1 (half way rounds away from 0), and the card's
// in-line offset -5 keeps every offset exact: |(1 - r) x 10 - 5| = 5, 15, 25.
Case source_between_stations() {
    Case c{"source_between_stations", {}, {}, ""};
    add_shot(c.traces, 1, 5, positions(10, 3, 10));
    c.expected =
        "! Geometry cards for *SORT: station 1 at position 10, stations 10 apart\n"
        "! CDP = shot station + receiver station: midpoints binned every 5 (half a station)\n"
        "! The headers state no length unit: meters assumed (PTRN field 3: 0 feet, 1 meters)\n"
        "PTRN 10 3 1\n"
        "PN 1 1 1 3 1\n"
        "SHOT\n"
        "SN 1 1 1 -5\n";
    return c;
}

class Cards : public ::testing::TestWithParam<Case> {};

TEST_P(Cards, DeckAsWorkedOutByHand) {
    const Case& c = GetParam();
    std::string out, err;
    ASSERT_TRUE(geometry_cards(c.traces, c.opts, out, err)) << err;
    EXPECT_EQ(out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Surveys, Cards,
                         ::testing::Values(roll_along(), fixed_spread(), source_between_stations(),
                                           split_spread_missing_channel(), spacing_found(),
                                           spacing_given(), stations_from_first_receiver(),
                                           surveyed_positions(), stations_from_one(),
                                           beyond_one_sort_table(), elevations(),
                                           roll_along_feet()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Positions that cannot be described: false, the message, nothing written.
Case off_station_receiver() {
    Case c{"receiver_off_station", {}, {}, ""};
    add_shot(c.traces, 4, 0, {10, 20, 27.5});
    c.opts.station_spacing = 10;
    c.expected =
        "receiver position 27.5 of record 4 channel 3 does not fall on a station (stations 10 "
        "apart from position 0)";
    return c;
}

Case one_receiver_position() {
    Case c{"spacing_not_found", {}, {}, ""};
    add_shot(c.traces, 1, 0, {50});
    add_shot(c.traces, 2, 10, {50});
    c.expected =
        "every receiver stands at position 50: the station spacing cannot be found; give it";
    return c;
}

Case two_sources() {
    Case c{"record_with_two_sources", {}, {}, ""};
    c.traces = {{9, 1, 0, 10, {}, {}, {}}, {9, 2, 20, 20, {}, {}, {}}};
    c.expected = "record 9 has sources at two stations (positions 0 and 20)";
    return c;
}

Case twice() {
    Case c{"trace_twice", {}, {}, ""};
    add_shot(c.traces, 5, 0, {10, 20});
    c.traces.push_back({5, 2, 0, 20, {}, {}, {}});
    c.expected = "record 5 channel 2 comes twice";
    return c;
}

Case offsets_too_long() {
    // Spacing 2.5 has the multiplier 2: offsets beyond 16383.5 do not fit word# 19.
    Case c{"offsets_beyond_word_19", {}, {}, ""};
    add_shot(c.traces, 1, 0, {2.5, 20000});
    c.opts.station_spacing = 2.5;
    c.expected =
        "source-receiver offsets reach 20000, more than word# 19 holds with the multiplier 2 of "
        "the spacing 2.5";
    return c;
}

class CardErrors : public ::testing::TestWithParam<Case> {};

TEST_P(CardErrors, RefusedWithMessage) {
    const Case& c = GetParam();
    std::string out = "stale", err;
    EXPECT_FALSE(geometry_cards(c.traces, c.opts, out, err));
    EXPECT_EQ(err, c.expected);
    EXPECT_EQ(out, "");
}

INSTANTIATE_TEST_SUITE_P(Faults, CardErrors,
                         ::testing::Values(off_station_receiver(), one_receiver_position(),
                                           two_sources(), twice(), offsets_too_long()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// What elevation and depth words of 0 mean, decided over the survey.  Each
// case: per trace (source elevation, receiver elevation, depth), with -1
// standing for a value the input does not carry; the expected values after
// settling, -1 for none.
struct Elevations {
    const char* name;
    std::vector<std::array<double, 3>> in, expected;
};

class Settle : public ::testing::TestWithParam<Elevations> {};

TEST_P(Settle, ZerosAreUnknownOnlyWhenTheSurveyHasNoElevation) {
    const Elevations& c = GetParam();
    auto opt = [](double v) { return v == -1 ? std::optional<double>() : std::optional(v); };
    std::vector<TraceGeometry> t;
    for (const auto& e : c.in) t.push_back({1, 1, 0, 10, opt(e[0]), opt(e[1]), opt(e[2])});
    seisconv::settle_elevations(t);
    ASSERT_EQ(t.size(), c.expected.size());
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i].source_elevation, opt(c.expected[i][0])) << c.name << " trace " << i;
        EXPECT_EQ(t[i].receiver_elevation, opt(c.expected[i][1])) << c.name << " trace " << i;
        EXPECT_EQ(t[i].source_depth, opt(c.expected[i][2])) << c.name << " trace " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Surveys, Settle,
    ::testing::Values(
        // No elevation anywhere: every 0 is "not recorded".
        Elevations{"all_zero", {{0, 0, 0}, {0, 0, 0}}, {{-1, -1, -1}, {-1, -1, -1}}},
        // At sea level with shots 6 deep: the zeros are real elevations.
        Elevations{"sea_level", {{0, 0, 6}, {0, 0, 6}}, {{0, 0, 6}, {0, 0, 6}}},
        // Land line crossing the datum: a receiver at 0 is real.
        Elevations{"crossing_zero", {{3, 0, 0}, {-2, 5, 1}}, {{3, 0, 0}, {-2, 5, 1}}},
        // Source elevations never filled in beside real receiver elevations:
        // the sources take the surface from the receivers.
        Elevations{"sources_not_recorded", {{0, 12, 2}, {0, 14, 0}}, {{-1, 12, 2}, {-1, 14, 0}}},
        // Values the input does not carry stay absent.
        Elevations{"absent", {{-1, 7, -1}, {-1, 0, -1}}, {{-1, 7, -1}, {-1, 0, -1}}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace

namespace {

using seisconv::CardTrace;

// The cards' self-check on traces worked by hand: stations 10 apart from
// position 0, multiplier 1.  *SORT's offset is |(shot - receiver station)
// x 10 + in-line| with the perpendicular offset p as sqrt(x^2 + p^2),
// truncated; its midpoint (shot + receiver station) / 2 x 10.
struct CheckCase {
    const char* name;
    std::vector<CardTrace> traces;
    bool ok;
    double offset_error, midpoint_error;
    std::string message;
    friend void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }
};

// Record 1: on its stations; a source 2 beyond station 10 (in-line 2) with
// its receiver at 130: offset 28 against 28.4 recorded, midpoint 115
// against 116; a shot 30 to the side: offset sqrt(40^2 + 30^2) = 50.
CheckCase within() {
    return {"within_bounds",
            {{1, 1, 10, 12, 0, 0, 100, 120, 20},
             {1, 2, 10, 13, 2, 0, 102, 130, 28.4},
             {1, 3, 10, 14, 0, 30, 100, 140, 50}},
            true,
            0.4,
            1,
            ""};
}

// A receiver at 131 the cards put at station 12 (120): midpoint 110 against
// 115.5, 5.5 from it, more than half a station (5).
CheckCase midpoint_off() {
    return {"midpoint_beyond_half_a_station",
            {{1, 1, 10, 12, 0, 0, 100, 120, 20}, {3, 4, 10, 12, 0, 0, 100, 131, 20}},
            false,
            0,
            5.5,
            "the cards put record 3 channel 4 5.5 from its recorded midpoint, more than half a "
            "station"};
}

// A recorded offset of 21.5 where the cards give 20.
CheckCase offset_off() {
    return {"offset_beyond_one_unit",
            {{3, 4, 10, 12, 0, 0, 100, 120, 21.5}},
            false,
            1.5,
            0,
            "the cards give record 3 channel 4 an offset of 20, the headers 21.5: more than one "
            "length unit off"};
}

class Check : public ::testing::TestWithParam<CheckCase> {};

TEST_P(Check, LargestErrorsAndTheTraceThatIsTooFarOff) {
    const CheckCase& c = GetParam();
    seisconv::CardCheck result;
    std::string err;
    EXPECT_EQ(seisconv::check_cards(c.traces, 10, 0, 1, result, err), c.ok);
    EXPECT_EQ(err, c.message);
    EXPECT_NEAR(result.offset_error, c.offset_error, 1e-9);
    EXPECT_NEAR(result.midpoint_error, c.midpoint_error, 1e-9);
    EXPECT_EQ(result.traces, static_cast<long>(c.traces.size()));
}

INSTANTIATE_TEST_SUITE_P(Traces, Check, ::testing::Values(within(), midpoint_off(), offset_off()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
