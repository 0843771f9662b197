// A 2-D line whose positions carry eastings and northings: the positions
// become distances along the straight line that fits its receivers best (from the
// lowest position on it, so that station numbers stay small), and each
// position's distance from that line is kept for the perpendicular offsets
// and for a comment on how crooked the line is.
#pragma once

#include <vector>

#include "seisconv/cards.h"

namespace seisconv {

struct LineFit {
    std::vector<TraceGeometry> traces;  // source_x, receiver_x along the line; y cleared
    bool projected = false;             // false: the positions were along x already
    double direction_degrees = 0;       // of the line, counter-clockwise from the x axis
    double largest_distance = 0;        // of any position from the line
    // Per trace: the signed distance of source and receiver from the line,
    // and the recorded source-receiver distance (in the plane).
    std::vector<double> source_cross, receiver_cross, recorded_offset;
};

LineFit fit_line(const std::vector<TraceGeometry>& traces);

}  // namespace seisconv
