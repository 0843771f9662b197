/*
 * Computes a source and a receiver datum static for each station of a line, then stamps them on
 * live traces. The work is spread over a chain of constructors whose order is fixed by
 * inheritance: Alvf reads the datum and the velocity models, Se uses both to fill per-station
 * tables from the elevation cards, and Surf prints the result. Card groups are read twice, first
 * to count and check their order, then to store. After construction proc only looks values up by
 * station index and writes trace header words, leaving the tables unchanged.
 */
#include "tremo/statics/surf.h"

#include <algorithm>

#include "common/convert.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/control/run_context.h"
#include "tremo/data/trace.h"

// ---------------------------------------------------------------- Alvf

Alvf::Alvf() : Process(SURF, false) {
    print(DEBUG, "Alvf ");
    // The count includes the card name as word 0, so two words mean one datum for the whole line.
    // Interpolation needs at least two station/datum pairs, hence five words, and an odd count: 7
    // words give (7 - 1) / 2 = 3 pairs in words 1 to 6. An even count leaves the last station
    // without its datum, and that missing field has number n.
    const int n = num_cardword();
    if (n < 2) fatal(CARD_ERROR, "*SURF: Need more parameters !\n");
    if (n == 2) {
        datum = float_cardword(1);
        single_datum = true;
    } else if (n < 5) {
        fatal(CARD_ERROR, "*SURF: Need more parameters for Datum Interpolation!\n");
    } else if (n % 2 == 0) {
        fatal(CARD_ERROR, "*SURF: Missing Field# %d !\n", n);
    } else {
        single_datum = false;
        num_datum = static_cast<int16_t>((n - 1) / 2);
        for (int k = 0; k < num_datum; ++k) {
            const int16_t s = int_cardword(2 * k + 1);
            if (k > 0 && s <= datum_ref_sta.back())
                fatal(CARD_ERROR, "*SURF| Datum Station MUST increase !\n");
            datum_ref_sta.push_back(s);
            datum_ref_datum.push_back(float_cardword(2 * k + 2));
        }
    }
    // The count must come first because the card layout depends on it: a lone ALVF card starts
    // with the surface elevation, while each of several cards starts with a station number.
    const DataCardCount counted = find_total_alvf();
    if (total_alvf == 1) {
        list_data_cards(counted, [this](const Card& card) { read_single_alvf(card); });
    } else {
        int k = 0;
        list_data_cards(counted, [&](const Card& card) { assign_alvf_sta(card, k++); });
        // The sectors are built from neighbouring model stations, so this waits until every card
        // is stored.
        sector = alvf_sectors(sta, models);
    }
}

Alvf::~Alvf() {
    print(DEBUG, "~Alvf ");
}

// Silent pass over the ALVF cards: counts them and checks the order of the
// model stations.
DataCardCount Alvf::find_total_alvf() {
    total_alvf = 0;
    float previous = 0.0f;
    const DataCardCount counted = count_data_cards([&](const Card& card) {
        if (!card.is("ALVF")) return false;
        // A card too short to hold field 1 is passed over here and refused by the reading pass,
        // which checks the size. The first card's field 1 is never compared, so it does no harm
        // that it is an elevation when the card turns out to be the only one.
        if (card.size() > 1) {
            const float s = card.float_word(1);
            if (total_alvf > 0 && s <= previous)
                fatal(CARD_ERROR, "ALVF: STA# (Field# 1) must increase");
            previous = s;
        }
        ++total_alvf;
        return true;
    });
    if (total_alvf == 0) fatal(CARD_ERROR, "No average velocity for *Surf");
    return counted;
}

// Field 1 is the surface elevation, followed by pairs of average velocity and layer bottom
// elevation, which makes the word count even. Six words give two layers, in fields 2-3 and 4-5.
void Alvf::read_single_alvf(const Card& card) {
    const int n = card.size();
    if (n < 4 || n % 2 != 0) fatal(CARD_ERROR, "ALVF: Need more parameter");
    single.surf_ele = card.float_word(1);
    const int nlayer = (n - 2) / 2;
    for (int i = 0; i < nlayer; ++i) {
        const int16_t v = card.int_word(2 * i + 2);
        const float e = card.float_word(2 * i + 3);
        // Each layer's top is the bottom of the layer before it, or the surface for the first. The
        // negated test refuses equal elevations and also a NaN.
        const float above = i == 0 ? single.surf_ele : single.ele.back();
        if (!(e < above)) fatal(CARD_ERROR, "ALVF: Elevation must be decreasing");
        single.avel.push_back(v);
        single.ele.push_back(e);
        // Layer i has to be in the model before this call, which is given the model and the index
        // of that layer.
        const int iv = interval_velocity(single, i);
        // A zero interval velocity would divide the thickness by zero.
        if (iv <= 0) fatal(CARD_ERROR, "Calculated interval velocity is negative");
        // The cap keeps a large velocity from wrapping when it is narrowed to 16 bits; the average
        // velocity and elevation stay as read.
        single.ivel.push_back(static_cast<int16_t>(std::min(iv, MAX_INT)));
    }
}

// With several cards the station number takes field 1 and shifts the rest by one, so the word
// count is odd here. For seven words the two layers have velocities in fields 3 and 5 and
// elevations in 4 and 6. The index k counts cards from zero and serves the messages only.
void Alvf::assign_alvf_sta(const Card& card, int k) {
    const int n = card.size();
    if (n < 5) fatal(CARD_ERROR, "ALVF: Need more parameter");
    if ((n - 3) % 2 != 0) fatal(CARD_ERROR, "ALVF: Missing Field# %d !\n", n);
    sta.push_back(card.int_word(1));
    LayerModel m;
    m.surf_ele = card.float_word(2);
    const int layers = (n - 3) / 2;
    if (layers == 0) fatal(CARD_ERROR, "No Depth-Velocity model in *Surf");
    for (int i = 0; i < layers; ++i) {
        const int ef = 2 * i + 4, vf = 2 * i + 3;
        const float e = card.float_word(ef);
        // A layer of no thickness has no interval velocity.
        if (e >= m.surf_ele)
            fatal(CARD_ERROR, "ALVF (%d): Field # %d Elevation > Surface elevation", k, ef);
        if (i > 0 && e >= m.ele.back())
            fatal(CARD_ERROR, "ALVF (%d): Field # %d: Elevation must decrease", k, ef);
        const int16_t v = card.int_word(vf);
        if (v < 0) fatal(CARD_ERROR, "ALVF (%d): Field # %d: Negative velocity", k, vf);
        m.ele.push_back(e);
        m.avel.push_back(v);
        const int iv = interval_velocity(m, i);
        if (iv <= 0)
            fatal(CARD_ERROR, "ALVF card # %d: field # %d .. Negative Interval Velocity\n", k + 1,
                  vf);
        m.ivel.push_back(static_cast<int16_t>(std::min(iv, MAX_INT)));
    }
    models.push_back(std::move(m));
}

// A single model holds for the whole line, so the station is ignored. Otherwise the station
// selects the sector whose models are used for the correction.
int Alvf::station_static(int s, float d, float x) const {
    if (total_alvf == 1) return datum_static_correction(single, x, d);
    return find_statcor(sta, sector, s, sector_of(sta, s), d, x);
}

// ---------------------------------------------------------------- Se

Se::Se() {
    print(DEBUG, "Se ");
    // This sets firststa and nsta, which size everything below. The station datums and the zeroed
    // tables must both exist before assign_elevation, since fill_station reads the former and
    // writes into the latter by index.
    const DataCardCount counted = find_total_station();
    // With a single datum sta_datum stays empty, so every reader must test single_datum before
    // indexing it.
    if (!single_datum)
        for (int i = 0; i < nsta; ++i)
            sta_datum.push_back(station_datum(datum_ref_sta, datum_ref_datum, firststa + i));
    shot_dstat.assign(static_cast<size_t>(nsta), 0);
    rece_dstat.assign(static_cast<size_t>(nsta), 0);
    shot_ele.assign(static_cast<size_t>(nsta), 0.0f);
    rece_ele.assign(static_cast<size_t>(nsta), 0.0f);
    assign_elevation(counted);
}

Se::~Se() {
    print(DEBUG, "~Se ");
}

// Silent pass over the SE cards.
DataCardCount Se::find_total_station() {
    nSE = 0;
    int last = 0;
    const DataCardCount counted = count_data_cards(
        [&](const Card& card) {
            if (card.is("ALVF") && nSE > 0)
                return false;  // refused by the deck reader after the SE cards
            if (!card.is("SE")) {
                if (card.is("ALVF") || nSE == 0)
                    fatal(CARD_ERROR, "Missing SE-card for *SURF-operation");
                fatal(CARD_ERROR, "Invalid data card for *Surf-operation");
            }
            if (card.size() < 3) fatal(CARD_ERROR, "SE: Need more parameter");
            if (card.size() > 4) fatal(CARD_ERROR, "SE: Too many parameters");
            // Stations must rise strictly. Besides giving an ordered table, this guarantees a
            // station step of at least 1 when assign_elevation divides by it.
            const int16_t s = card.int_word(1);
            if (nSE == 0)
                firststa = s;
            else if (s <= last)
                fatal(CARD_ERROR, "Station # must be successively increasing");
            last = s;
            ++nSE;
            return true;
        },
        [this](int) {
            if (nSE == 0) fatal(CARD_ERROR, "Missing SE-card for *SURF-operation");
        });
    // The station tables are 16-bit counted.
    if (last - firststa + 1 > MAX_INT) fatal(CARD_ERROR, "SE: More than %d stations", MAX_INT);
    // The table is dense: stations between two cards get a slot too. Cards for 101 and 105 give
    // nsta 5 while nSE is 2.
    nsta = static_cast<int16_t>(last - firststa + 1);
    return counted;
}

// The index counts from firststa. Statics are computed from the full float elevations and reduced
// to 16 bits only for storage; equal elevations share one result, as station and datum are the
// same.
void Se::fill_station(int index, float source, float receiver) {
    const size_t i = static_cast<size_t>(index);
    const float d = single_datum ? datum : sta_datum[i];
    const int s = firststa + index;
    shot_ele[i] = source;
    rece_ele[i] = receiver;
    shot_dstat[i] = seis::clamp16(station_static(s, d, source));
    rece_dstat[i] =
        receiver == source ? shot_dstat[i] : seis::clamp16(station_static(s, d, receiver));
}

void Se::assign_elevation(const DataCardCount& counted) {
    int previous = 0;
    float prev_source = 0.0f, prev_receiver = 0.0f;
    bool first = true;
    list_data_cards(counted, [&](const Card& card) {
        const int s = card.int_word(1);
        const float source = card.float_word(2);
        const float receiver = card.size() == 4 ? card.float_word(3) : source;
        // On the first card previous is still 0 and this step means nothing, which is why the
        // first flag is tested as well.
        const int p = s - previous;
        if (first || p == 1) {
            fill_station(s - firststa, source, receiver);
        } else {
            // Gaps are filled by linear interpolation of the elevations, and each station's static
            // is then computed from its own elevation and datum. Cards 101 at 200 and 105 at 240
            // give p = 4 and ds = 10, so stations 102 to 105 get 210, 220, 230 and 240. The loop
            // runs through m = p because the card's own station is filled here too.
            const float ds = (source - prev_source) / static_cast<float>(p);
            const float dr = (receiver - prev_receiver) / static_cast<float>(p);
            for (int m = 1; m <= p; ++m)
                fill_station(previous + m - firststa, prev_source + static_cast<float>(m) * ds,
                             prev_receiver + static_cast<float>(m) * dr);
        }
        first = false;
        previous = s;
        prev_source = source;
        prev_receiver = receiver;
    });
}

// ---------------------------------------------------------------- Surf

Surf::Surf(RunContext&) {
    print(DEBUG, "Surf ");
    surf_info();
    // Comes last, once the base constructors have gone through the ALVF and SE cards.
    read_next_defcard();
}

Surf::~Surf() {
    print(DEBUG, "~Surf ");
}

void Surf::surf_info() const {
    print(OUTLIST, "  Datum Static-Correction Calculation:\n");
    if (single_datum) {
        print(OUTLIST, "    Datum = %7.2lf\n", static_cast<double>(datum));
    } else {
        print(OUTLIST, " Assigned Station | Datum\n");
        for (int k = 0; k < num_datum; ++k)
            print(OUTLIST, "           %7d| %8.2lf\n", datum_ref_sta[static_cast<size_t>(k)],
                  static_cast<double>(datum_ref_datum[static_cast<size_t>(k)]));
    }
    print(OUTLIST, "    Layer-Velocity Model:\n");
    // Only one of single and models is filled, depending on the card count, so the listing has to
    // branch the same way as the constructor.
    if (total_alvf == 1) {
        print(OUTLIST, "       Interval velocity    Elevation    Average velocity\n");
        print(OUTLIST, "                                         (from surface)\n");
        print(OUTLIST, "      -------------------    %7.2lf\n\n",
              static_cast<double>(single.surf_ele));
        // Each interval velocity is printed between the elevations of its layer's top and bottom,
        // starting from the surface line above.
        for (size_t i = 0; i < single.ele.size(); ++i) {
            print(OUTLIST, "        %7d\n\n", single.ivel[i]);
            print(OUTLIST, "      -------------------    %7.2lf          %7d\n\n",
                  static_cast<double>(single.ele[i]), single.avel[i]);
        }
    } else {
        print(OUTLIST, " Station #| Interval Vel./Elev.(Average Vel.)\n");
        for (size_t k = 0; k < models.size(); ++k) {
            print(OUTLIST, " %5d      |", sta[k]);
            for (size_t i = 0; i < models[k].ele.size(); ++i)
                print(OUTLIST, "  %d / %.2lf (%d)", models[k].ivel[i],
                      static_cast<double>(models[k].ele[i]), models[k].avel[i]);
            print(OUTLIST, "\n");
        }
    }
    print(OUTLIST, "    Static Correction Table:\n");
    print(OUTLIST, "    Station | Datum | ShotElev. ShotStatic | ReceElev. ReceStatic\n");
    print(OUTLIST, "            |       |               (ms)   |               (ms)  \n");
    for (int i = 0; i < nsta; ++i) {
        const size_t k = static_cast<size_t>(i);
        print(OUTLIST, "    %7d |%7.2lf| %7.2lf  %7d    | %7.2lf  %7d\n", firststa + i,
              static_cast<double>(single_datum ? datum : sta_datum[k]),
              static_cast<double>(shot_ele[k]), shot_dstat[k], static_cast<double>(rece_ele[k]),
              rece_dstat[k]);
    }
}

void Surf::preproc(RunContext&) {
    print(ALL, "\n*Surf ");
}

void Surf::postproc(RunContext&) {
    print(DEBUG, "\n*Surf ");
}

Next Surf::proc(RunContext& ctx) {
    ProcTrace& tr = *ctx.trace;
    if (tr.word(seis::kTraceId) != seis::kLiveTrace) return Next::kGoOn;
    const int last = nsta - 1;
    // Stations past the last one use the last table entry, while those before the first give a
    // negative index. With firststa 101 and nsta 5, station 110 gives 9, limited to 4, and station
    // 99 gives -2, so its elevation and static words keep what they held.
    const int r = std::min(tr.word(seis::kReceiverStation) - firststa, last);
    const int c = std::min(tr.word(seis::kShotStation) - firststa, last);
    if (r >= 0) {
        tr.word(seis::kReceiverElevation) = seis::trunc16(rece_ele[static_cast<size_t>(r)]);
        tr.word(seis::kReceiverDatumStatic) = rece_dstat[static_cast<size_t>(r)];
    }
    if (c >= 0) {
        tr.word(seis::kSourceElevation) = seis::trunc16(shot_ele[static_cast<size_t>(c)]);
        tr.word(seis::kSourceDatumStatic) = shot_dstat[static_cast<size_t>(c)];
    }
    if (single_datum) {
        tr.word(seis::kDatumElevation) = seis::trunc16(datum);
    } else {
        // A station before the first SE station takes the first station's datum.
        const float dr = sta_datum[static_cast<size_t>(std::max(r, 0))];
        const float dc = sta_datum[static_cast<size_t>(std::max(c, 0))];
        // The trace has one datum word for two stations, so it takes the mean: station datums of
        // 100 and 110 give 105.
        tr.word(seis::kDatumElevation) = seis::trunc16((dr + dc) / 2.0);
    }
    return Next::kGoOn;
}
