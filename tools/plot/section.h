// The part of a trace file that a plot shows: the traces of a record range,
// reduced to the columns and rows of the plot area.  Column c of W shows the
// selected trace floor(c * N / W) of N; row r of H shows sample
// floor(r * S / H) of S.  Only the traces some column shows are kept, so the
// memory is bounded by the plot size whatever the file size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace seis::plot {

// Colour maps of the density: grey (positive dark, negative light) and
// red-white-blue (positive red, zero white, negative blue).
enum class ColourMap { kGrey, kRedWhiteBlue };

struct PlotRequest {
    std::optional<int> first_record, last_record;
    std::optional<int> start_ms, end_ms;  // time window, ms of record time
    std::optional<ColourMap> colour;      // default: grey; velocity spectra red-white-blue
    bool records = true;                  // record numbers along the top
    int trace_width = 4;                  // pixels per trace when the traces fit
    int width = 0;                        // plot area, 0: automatic
    int height = 0;
    int max_width = 2000;
    int max_height = 1500;
    double gain = 1.0;
    double percentile = 99.0;
    std::optional<double> clip;
    bool wiggle = false;
    double excursion = 1.5;  // wiggle excursion at the clip, in trace spacings
    bool axis = true;
    int font_scale = 2;
    std::optional<std::string> title;
};

struct Section {
    std::string data_type;  // listing name of the data type
    int first_record = 0;   // records of the first and last selected trace
    int last_record = 0;
    int64_t traces = 0;  // selected traces, N
    int samples = 0;     // S
    int interval_us = 0;
    int delay_ms = 0;             // word# 55 of the first selected trace
    int first_sample = 0;         // the first sample drawn, of the time window
    double start_ms = 0;          // its time: delay + first sample x interval
    bool spectrum = false;        // a velocity spectrum (word# 1 = 4 with trial velocities)
    std::vector<int> column_key;  // per column, the record number (a spectrum: the velocity)
    int plot_w = 0, plot_h = 0;
    std::vector<int> column_slot;  // per column, the row block in values
    std::vector<float> values;     // blocks of plot_h samples times the gain
};

// Reads the selected traces of a file, the samples of the time window.  False with a message when
// the file cannot be read, is not a trace file or has no trace in the range; warning is set for a
// file that ends inside a trace.
bool load_section(const std::string& path, const PlotRequest& req, Section& out, std::string& err,
                  std::string& warning);

// The amplitude that maps to full black or white: the request's clip, else
// the percentile of the absolute plotted values, else their maximum, else 1.
double choose_clip(const Section& s, const PlotRequest& req);

}  // namespace seis::plot
