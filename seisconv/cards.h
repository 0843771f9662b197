// Geometry cards for *SORT (and SE cards for *SURF) worked out from the source
// and receiver positions of imported traces.
//
// Positions are distances along the line in the survey's length unit.  The
// station spacing is given or found (the greatest common spacing of the
// receiver positions); every source and receiver position must fall on a
// station, within a tenth of the spacing; a source between stations stands
// at its nearest station, the rest of its distance written as the in-line
// offset of its SN/SNSN card.  Station n stands at n times the
// spacing, or, when the receivers are off that grid or the numbers would not
// fit 16-bit words, the grid is moved; a first comment line says where.  The
// record is the SSN; the channel count of PTRN is the highest channel and
// its unit the one the input states (meters, with a comment, when none).
// Shots whose spreads agree relative to the shot share a pattern (a spread
// rolling along with its shot); a fixed spread with moving shots gets one
// pattern per shot position.  Runs of shots that step evenly in SSN and
// station are written as SNSN cards, the others as SN cards; channels a shot
// lacks are omitted on its card.  When elevations are known, SE cards (source
// elevation = surface minus shot depth, receiver elevation) follow after a
// comment line, ready for *SURF.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace seisconv {

// One trace of the survey: its field record (SSN) and channel, the positions
// of its source and receiver along the line, and, where the headers carry
// them, the elevations and the depth of the source below the surface.
struct TraceGeometry {
    int record;
    int channel;
    double source_x;
    double receiver_x;
    std::optional<double> source_elevation, receiver_elevation, source_depth;
    int cdp = 0;  // the headers' CDP number, 0 when they carry none
    // Northings (with source_x, receiver_x as eastings) where the headers
    // carry positions in the plane; 0 on a line given along x.
    double source_y = 0, receiver_y = 0;
};

// What the cards' self-check found: the largest difference between the
// offset and midpoint *SORT computes from the cards and those of the
// headers' positions, over every trace.
struct CardCheck {
    double offset_error = 0, midpoint_error = 0;
    long traces = 0;
};

struct CardOptions {
    // Distance between adjacent stations; found from the receiver positions
    // when not given.
    std::optional<double> station_spacing;
    // The positions' length unit, PTRN's third field: 0 feet, 1 meters.
    // When the input does not state it, meters are written and a comment
    // line says so.
    std::optional<int> length_unit;
    // The station number of the lowest station; by default stations count
    // from position 0, moved to match the headers' CDP numbers.
    std::optional<long> first_station;
    // Where the self-check's result goes, when wanted.
    CardCheck* check = nullptr;
};

// Decides, over the whole survey, what elevation and depth words of 0 mean.
// Headers without elevations hold 0 in every such word: when every
// elevation and depth is 0 (or absent), none is known and all are removed.
// Otherwise a 0 is a real value (a survey at sea level, a shot at the
// surface), except that source elevations all 0 beside receiver elevations
// that are not are taken as not recorded (the surface at a source is then
// the receiver's elevation at its station).
void settle_elevations(std::vector<TraceGeometry>& traces);

// The geometry cards (PTRN, PN, SHOT, SN/SNSN, and SE where elevations are
// known) as deck lines ready to paste under *SORT (SE cards for *SURF listed
// separately after a comment line); false and a message in err when the
// positions cannot be described.
bool geometry_cards(const std::vector<TraceGeometry>& traces, const CardOptions& opts,
                    std::string& out, std::string& err);
// The same with *SORT's cards in sort and the SE cards (with their comment
// line; empty when no elevation is known) in se, so that each can be pasted
// under its own operation.
bool geometry_cards(const std::vector<TraceGeometry>& traces, const CardOptions& opts,
                    std::string& sort, std::string& se, std::string& err);

}  // namespace seisconv
