// The traces of a foreign file as seisconv sees them, whatever the format:
// the header values it maps to our words (in real units, scalars applied)
// and the samples as reals.  Readers give random access by trace index, so
// an import can pass over a file twice (survey-wide scale) without keeping it.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace seisconv {

struct InputTrace {
    int32_t record = 0;      // field record (SEG-Y/SU FFID; SEG-2 shot sequence)
    int32_t channel = 0;     // channel within the record
    int32_t cdp = 0;         // CDP (ensemble) number
    int32_t cdp_trace = 0;   // trace number within the CDP gather (0: not given)
    int32_t trace_id = 1;    // SEG-Y trace identification code: 2 dead
    int32_t shot_point = 0;  // energy source point / source station number
    double offset = 0;       // source-receiver offset, length units (never scaled)
    double source_x = 0;     // positions, length units (coordinate scalar applied)
    double receiver_x = 0;
    double source_y = 0, receiver_y = 0;
    // SEG-Y and SU: the coordinate scalar of the trace and the positions as
    // stored (x, y of source, then of receiver), so that another scalar can
    // be applied (apply_coordinate_scalar).
    bool has_scalar = false;
    int coordinate_scalar = 0;
    double stored[4] = {0, 0, 0, 0};
    std::optional<double> source_elevation, receiver_elevation, source_depth;
    double delay_ms = 0;  // recording delay, may be negative
    int interval_us = 0;  // sample interval
    std::vector<double> samples;
};

// What "seisconv info" says about a file beyond its traces.
struct FormatSummary {
    std::string format;  // e.g. "SEG-Y rev 1, big-endian, IBM float, EBCDIC textual header"
    int64_t traces = 0;
    int samples = 0;  // samples per trace
    int interval_us = 0;
    // The length unit the file states for its positions: 0 feet, 1 meters
    // (as PTRN's third field); none when it states none.
    std::optional<int> length_unit;
    // What the reader did about faults it could read round (each said once).
    std::vector<std::string> warnings;
    // Why the traces cannot be read, when the headers could be (no traces then).
    std::string problem;
};

class TraceReader {
  public:
    virtual ~TraceReader() = default;
    virtual const FormatSummary& summary() const = 0;
    // Reads trace i (0-based) into t, its samples only when with_samples;
    // false with a message on failure.
    virtual bool read(int64_t i, InputTrace& t, bool with_samples, std::string& err) = 0;
    // The samples of trace i alone (its header read and checked before).
    virtual bool read_samples(int64_t i, std::vector<double>& samples, std::string& err) {
        InputTrace t;
        if (!read(i, t, true, err)) return false;
        samples.swap(t.samples);
        return true;
    }

    // read_samples in two halves, for an import that converts many traces
    // at once: read_raw reads trace i's samples as stored into raw_bytes()
    // bytes (one thread at a time), decode turns such bytes into
    // summary().samples reals without touching the file (any thread, at
    // once).  By default the reading also converts.
    virtual size_t raw_bytes() const {
        return sizeof(double) * static_cast<size_t>(summary().samples);
    }
    virtual bool read_raw(int64_t i, char* raw, std::string& err) {
        std::vector<double> x;
        if (!read_samples(i, x, err)) return false;
        if (x.size() != static_cast<size_t>(summary().samples)) {
            err = "trace " + std::to_string(i + 1) + " has " + std::to_string(x.size()) +
                  " samples, not " + std::to_string(summary().samples);
            return false;
        }
        std::memcpy(raw, x.data(), raw_bytes());
        return true;
    }
    virtual void decode(const char* raw, double* out) const { std::memcpy(out, raw, raw_bytes()); }
};

// Opens a SEG-Y, SU or SEG-2 file, checking its layout; null with a message
// naming what is wrong otherwise.  fallback_record is the field record of a
// SEG-2 file that names none (its place in the import).
std::unique_ptr<TraceReader> open_reader(const std::string& path, int fallback_record,
                                         std::string& err);

// Why a file that the format detection takes for none of the formats holds
// no traces: it is empty, or it starts as SEG-2 does and its reader refuses
// it (a pointer block that lists no trace, a cut descriptor); empty otherwise.
std::string no_traces(const std::string& path);

std::unique_ptr<TraceReader> open_segy(const std::string& path, bool big_endian, std::string& err);
std::unique_ptr<TraceReader> open_su(const std::string& path, bool big_endian, std::string& err);
std::unique_ptr<TraceReader> open_seg2(const std::string& path, int fallback_record,
                                       std::string& err);

// Applies a SEG-Y scalar: positive multiplies, negative divides, 0 is 1.
inline double apply_scalar(double v, int scalar) {
    if (scalar > 0) return v * scalar;
    if (scalar < 0) return v / -scalar;
    return v;
}

// Sets the positions of t from its stored ones with the coordinate scalar
// given (SEG-Y and SU traces only).
inline void apply_coordinate_scalar(InputTrace& t, int scalar) {
    t.coordinate_scalar = scalar;
    t.source_x = apply_scalar(t.stored[0], scalar);
    t.source_y = apply_scalar(t.stored[1], scalar);
    t.receiver_x = apply_scalar(t.stored[2], scalar);
    t.receiver_y = apply_scalar(t.stored[3], scalar);
}

}  // namespace seisconv
