/*
 * Recomputes each trace's offset and midpoint from its station numbers and card offsets, then
 * measures how far they fall from the recorded positions. One pass raises the maxima in result and
 * puts the first trace out of tolerance into err, whose emptiness is the verdict.
 */
#include "seisconv/cards_check.h"

#include <cmath>
#include <cstdio>

namespace seisconv {

namespace {

std::string length(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.4g", v);
    return b;
}

}  // namespace

// err must arrive empty: text already in it suppresses new messages and makes the return false.
bool check_cards(const std::vector<CardTrace>& traces, double spacing, double base, long multiplier,
                 CardCheck& result, std::string& err) {
    result = CardCheck{};
    const double m = static_cast<double>(multiplier);
    // *SORT's own arithmetic: single precision, the offsets' fields times the
    // multiplier, the result truncated.
    const float step = static_cast<float>(spacing) * static_cast<float>(multiplier);
    for (const CardTrace& t : traces) {
        const float ioff = static_cast<float>(t.inline_offset) * static_cast<float>(multiplier);
        const float poff = static_cast<float>(t.perpendicular) * static_cast<float>(multiplier);
        float x = static_cast<float>(t.shot_station - t.receiver_station) * step + ioff;
        if (x < 0) x = -x;
        if (poff != 0) x = std::sqrt(x * x + poff * poff);
        const double offset = std::trunc(static_cast<double>(x)) / m;
        // Converting before halving keeps half stations: 10 and 7 give 8.5.
        const double midpoint =
            base + static_cast<double>(t.shot_station + t.receiver_station) / 2 * spacing;
        const double offset_error = std::fabs(offset - t.recorded_offset);
        const double midpoint_error = std::fabs(midpoint - (t.source_x + t.receiver_x) / 2);
        result.offset_error = std::max(result.offset_error, offset_error);
        result.midpoint_error = std::max(result.midpoint_error, midpoint_error);
        ++result.traces;
        const std::string which =
            "record " + std::to_string(t.record) + " channel " + std::to_string(t.channel);
        // Later traces still count towards the maxima after a failure.
        if (err.empty() && midpoint_error > spacing / 2 + 1e-9 * spacing)
            err = "the cards put " + which + " " + length(midpoint_error) +
                  " from its recorded midpoint, more than half a station";
        else if (err.empty() && offset_error > 1 + 1e-9)
            err = "the cards give " + which + " an offset of " + length(offset) + ", the headers " +
                  length(t.recorded_offset) + ": more than one length unit off";
    }
    return err.empty();
}

}  // namespace seisconv
