/*
 * Turns source and receiver positions in a plane into distances along one straight line, plus each
 * position's signed distance from that line. Input whose y values are all zero keeps its
 * coordinates and gets only offsets. Otherwise the axis is found first, then its direction, then
 * the lowest position on it, which becomes zero.
 */
#include "seisconv/line_fit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace seisconv {

LineFit fit_line(const std::vector<TraceGeometry>& traces) {
    LineFit f;
    f.traces = traces;
    const size_t n = traces.size();
    f.source_cross.assign(n, 0);
    f.receiver_cross.assign(n, 0);
    f.recorded_offset.resize(n);
    bool plane = false;
    for (const TraceGeometry& t : traces) plane = plane || t.source_y != 0 || t.receiver_y != 0;
    // Empty input also leaves here, so the divisions by points.size() below never meet zero.
    if (!plane) {
        for (size_t i = 0; i < n; ++i)
            f.recorded_offset[i] = std::fabs(traces[i].receiver_x - traces[i].source_x);
        return f;
    }
    // The principal axis of the receiver positions (the stations follow the
    // receivers; sources beside them must not tilt it), through their
    // centroid; of every position when the receivers stand at one point.
    double cx = 0, cy = 0, sxx = 0, syy = 0, sxy = 0;
    // The second pass runs only if the first found no spread. If that finds none either, atan2(0,
    // 0) gives angle 0, the x axis.
    for (int pass = 0; pass < 2 && sxx + syy == 0; ++pass) {
        std::vector<std::pair<double, double>> points;
        for (const TraceGeometry& t : traces) {
            points.push_back({t.receiver_x, t.receiver_y});
            if (pass == 1) points.push_back({t.source_x, t.source_y});
        }
        cx = cy = sxx = syy = sxy = 0;
        for (auto [x, y] : points) {
            cx += x;
            cy += y;
        }
        cx /= static_cast<double>(points.size());
        cy /= static_cast<double>(points.size());
        for (auto [x, y] : points) {
            sxx += (x - cx) * (x - cx);
            syy += (y - cy) * (y - cy);
            sxy += (x - cx) * (y - cy);
        }
    }
    // Receivers at (0,0) and (3,4) give sxx 4.5, syy 8 and sxy 6, so an angle of about 53.13
    // degrees with cosine 0.6 and sine 0.8.
    double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
    // The direction in which the receivers' x (else y) grows.
    if (std::cos(angle) < -1e-12 || (std::fabs(std::cos(angle)) <= 1e-12 && std::sin(angle) < 0))
        angle += std::numbers::pi;
    const double ux = std::cos(angle), uy = std::sin(angle);
    auto along = [&](double x, double y) { return (x - cx) * ux + (y - cy) * uy; };
    auto cross = [&](double x, double y) { return -(x - cx) * uy + (y - cy) * ux; };
    double lowest = 0;
    for (size_t i = 0; i < n; ++i) {
        const TraceGeometry& t = traces[i];
        const double a = std::min(along(t.source_x, t.source_y), along(t.receiver_x, t.receiver_y));
        lowest = i == 0 ? a : std::min(lowest, a);
    }
    // On that line the receivers land at 0 and 5, and a source at (0,5) at 4 with cross distance
    // 3. The offset uses the input coordinates, so it keeps the part across the line.
    for (size_t i = 0; i < n; ++i) {
        const TraceGeometry& t = traces[i];
        TraceGeometry& p = f.traces[i];
        p.source_x = along(t.source_x, t.source_y) - lowest;
        p.receiver_x = along(t.receiver_x, t.receiver_y) - lowest;
        p.source_y = p.receiver_y = 0;
        f.source_cross[i] = cross(t.source_x, t.source_y);
        f.receiver_cross[i] = cross(t.receiver_x, t.receiver_y);
        f.largest_distance = std::max(
            {f.largest_distance, std::fabs(f.source_cross[i]), std::fabs(f.receiver_cross[i])});
        f.recorded_offset[i] = std::hypot(t.receiver_x - t.source_x, t.receiver_y - t.source_y);
    }
    f.projected = true;
    f.direction_degrees = angle * 180 / std::numbers::pi;
    return f;
}

}  // namespace seisconv
