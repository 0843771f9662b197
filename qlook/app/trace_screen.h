// What the trace display and its static edit share: the screen's traces and
// the drawing of one screen.
#pragma once

#include <cstdint>
#include <vector>

namespace qlook {

inline constexpr int kScreenTraces = 50;
inline constexpr int kTraceSpacing = 12;
inline constexpr int kLeftZero = 28;    // zero line of the first trace of the left half
inline constexpr int kRightZero = 338;  // and of the right half

// Traces across the screen and the zero-line column of the trace at place
// `c`, under the display's zoom across traces.
int screen_traces();
int trace_column(int c);

// A trace of the record map: entry and index within the entry.
struct MapTrace {
    int entry = 0;
    int index = 0;
    auto operator<=>(const MapTrace&) const = default;
};

// Up to `count` traces following the map from the first trace of `entry`.
std::vector<MapTrace> map_traces(int entry, int count);

// Draws the display of the current selection (graphics mode): mode 1
// compares input and output, any other mode shows the output alone.
void draw_display(int mode);

// The key that interrupted the last drawing, or else the next key.
uint8_t next_key();

// The manual static edit on the current screen (CDP, stack and record files).
void static_edit();

}  // namespace qlook
