#include "seisconv/segy_header.h"

#include <segyio/segy.h>

#include <algorithm>
#include <cmath>

#include "common/convert.h"

namespace seisconv {

namespace {

int32_t field(const char* h, int f) {
    int32_t v = 0;
    segy_get_field(h, f, &v);
    return v;
}

// Widths of the standard fields from byte 1 to 180 of a trace header, then
// the shot point (4 bytes) and its scalar and unit (2 each).
struct Span {
    int first;  // 1-based byte
    int last;
    int width;
};
constexpr Span kFieldSpans[] = {
    {1, 28, 4},  {29, 36, 2},  {37, 68, 4},   {69, 72, 2},
    {73, 88, 4}, {89, 180, 2}, {181, 200, 4}, {201, 204, 2},
};

}  // namespace

void decode_trace_header(const char* h, InputTrace& t) {
    t.record = field(h, SEGY_TR_FIELD_RECORD);
    t.channel = field(h, SEGY_TR_NUMBER_ORIG_FIELD);
    t.cdp = field(h, SEGY_TR_ENSEMBLE);
    t.cdp_trace = field(h, SEGY_TR_NUM_IN_ENSEMBLE);
    t.trace_id = field(h, SEGY_TR_TRACE_ID);
    t.shot_point = field(h, SEGY_TR_ENERGY_SOURCE_POINT);
    int scalco = field(h, SEGY_TR_SOURCE_GROUP_SCALAR);
    int scalel = field(h, SEGY_TR_ELEV_SCALAR);
    // The coordinate scalar applies to the positions (bytes 73-88) only;
    // the offset is stored in length units, as every SEG-Y reader takes it.
    t.offset = field(h, SEGY_TR_OFFSET);
    t.has_scalar = true;
    t.stored[0] = field(h, SEGY_TR_SOURCE_X);
    t.stored[1] = field(h, SEGY_TR_SOURCE_Y);
    t.stored[2] = field(h, SEGY_TR_GROUP_X);
    t.stored[3] = field(h, SEGY_TR_GROUP_Y);
    apply_coordinate_scalar(t, scalco);
    int32_t ge = field(h, SEGY_TR_RECV_GROUP_ELEV), se = field(h, SEGY_TR_SOURCE_SURF_ELEV);
    int32_t sd = field(h, SEGY_TR_SOURCE_DEPTH);
    // Zeros are kept: whether they mean "not recorded" is decided over the
    // whole survey (settle_elevations, seisconv/cards.h).
    t.receiver_elevation = apply_scalar(ge, scalel);
    t.source_elevation = apply_scalar(se, scalel);
    t.source_depth = apply_scalar(sd, scalel);
    t.delay_ms = field(h, SEGY_TR_DELAY_REC_TIME);
    t.interval_us = header_interval(h);
}

int header_samples(const char* h) {
    // The sample count is an unsigned 16-bit field.
    return static_cast<int>(static_cast<uint16_t>(field(h, SEGY_TR_SAMPLE_COUNT)));
}

int header_interval(const char* h) {
    return static_cast<int>(static_cast<uint16_t>(field(h, SEGY_TR_SAMPLE_INTER)));
}

void encode_trace_header(const seis::Header& w, int64_t number, char* h) {
    using seis::word;
    std::fill(h, h + kSegyTraceHeader, 0);
    auto n = static_cast<int32_t>(std::min<int64_t>(number, INT32_MAX));
    segy_set_field(h, SEGY_TR_SEQ_LINE, n);
    segy_set_field(h, SEGY_TR_SEQ_FILE, n);
    int ffid =
        word(w, seis::kFieldFile) != 0 ? word(w, seis::kFieldFile) : word(w, seis::kSourceSequence);
    segy_set_field(h, SEGY_TR_FIELD_RECORD, ffid);
    segy_set_field(h, SEGY_TR_NUMBER_ORIG_FIELD, word(w, seis::kChannel));
    segy_set_field(h, SEGY_TR_ENERGY_SOURCE_POINT, word(w, seis::kSourceSequence));
    segy_set_field(h, SEGY_TR_ENSEMBLE, word(w, seis::kCdp));
    segy_set_field(h, SEGY_TR_NUM_IN_ENSEMBLE, word(w, seis::kTraceNumber));
    segy_set_field(h, SEGY_TR_TRACE_ID, word(w, seis::kTraceId) == seis::kDeadTrace ? 2 : 1);
    segy_set_field(h, SEGY_TR_STACKED_TRACES, std::max<int>(1, word(w, seis::kFold)));
    segy_set_field(h, SEGY_TR_SUMMED_TRACES, 1);
    segy_set_field(h, SEGY_TR_DATA_USE, 1);
    // Distances in our header are lengths times word# 35.  SEG-Y keeps the
    // offset in whole length units, unscaled (the coordinate scalar applies
    // to positions only), so it is written divided by word# 35, rounded.
    int mult = word(w, seis::kHorizontalMultiplier);
    const int offset = word(w, seis::kOffset);
    segy_set_field(h, SEGY_TR_OFFSET,
                   mult > 1 ? seis::round32(static_cast<double>(offset) / mult) : offset);
    segy_set_field(h, SEGY_TR_SOURCE_GROUP_SCALAR, mult > 1 ? -mult : 1);
    segy_set_field(h, SEGY_TR_ELEV_SCALAR, 1);
    segy_set_field(h, SEGY_TR_RECV_GROUP_ELEV, word(w, seis::kReceiverElevation));
    segy_set_field(h, SEGY_TR_SOURCE_SURF_ELEV, word(w, seis::kSourceElevation));
    segy_set_field(h, SEGY_TR_RECV_DATUM_ELEV, word(w, seis::kDatumElevation));
    segy_set_field(h, SEGY_TR_SOURCE_DATUM_ELEV, word(w, seis::kDatumElevation));
    segy_set_field(h, SEGY_TR_DELAY_REC_TIME, word(w, seis::kDelay));
    segy_set_field(h, SEGY_TR_SAMPLE_COUNT, word(w, seis::kSampleCount));
    segy_set_field(h, SEGY_TR_SAMPLE_INTER, static_cast<uint16_t>(word(w, seis::kSampleInterval)));
    segy_set_field(h, SEGY_TR_SHOT_POINT, word(w, seis::kShotStation));
    segy_set_field(h, SEGY_TR_SHOT_POINT_SCALAR, 1);
    // A stacked trace is its CDP's, at offset 0: the field record, channel,
    // shot and elevations its header still holds are those of one of its
    // input traces and stay 0.
    if (word(w, seis::kRecordIndexCode) == seis::kCdpStackData) {
        for (int f : {SEGY_TR_FIELD_RECORD, SEGY_TR_NUMBER_ORIG_FIELD, SEGY_TR_ENERGY_SOURCE_POINT,
                      SEGY_TR_OFFSET, SEGY_TR_RECV_GROUP_ELEV, SEGY_TR_SOURCE_SURF_ELEV,
                      SEGY_TR_SHOT_POINT})
            segy_set_field(h, f, 0);
        segy_set_field(h, SEGY_TR_NUM_IN_ENSEMBLE, 1);
    }
}

void swap_trace_header(char* h) {
    for (const Span& s : kFieldSpans) {
        for (int b = s.first - 1; b + s.width <= s.last; b += s.width)
            std::reverse(h + b, h + b + s.width);
    }
}

}  // namespace seisconv
