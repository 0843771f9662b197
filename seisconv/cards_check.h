// The self-check of the geometry cards: *SORT's station, CDP and offset
// computation run on what the cards say for every trace, compared with the
// positions in the trace headers.
#pragma once

#include <string>
#include <vector>

#include "seisconv/cards.h"

namespace seisconv {

// One trace as the cards describe it, beside its recorded positions.
struct CardTrace {
    int record = 0, channel = 0;
    long shot_station = 0, receiver_station = 0;
    double inline_offset = 0;             // the value of the card's in-line offset field
    double perpendicular = 0;             // the value of its perpendicular offset field
    double source_x = 0, receiver_x = 0;  // recorded, along the line
    double recorded_offset = 0;           // recorded source-receiver distance
};

// *SORT gives a trace the CDP shot station + receiver station (its midpoint
// at base + CDP / 2 stations) and the offset |(shot - receiver station) x
// spacing + in-line| combined with the perpendicular offset p as
// sqrt(x^2 + p^2), times the multiplier, in single precision, truncated.  Fills result with the
// largest errors against the headers; false, naming the first trace, when a
// trace lies more than half a station from its recorded midpoint or more than
// one length unit off its recorded offset.
bool check_cards(const std::vector<CardTrace>& traces, double spacing, double base, long multiplier,
                 CardCheck& result, std::string& err);

}  // namespace seisconv
