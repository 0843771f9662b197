/*
 * Turns a Survey into text: the card decks for geometry, elevations and velocities, and a table
 * with one line per trace. sort_cards and velf_cards pass their long lines through add_card, which
 * enforces the deck limits, and return nullopt with a message if a card cannot be written.
 * se_cards has no failure path. Elevations are handled as whole hundredths and become decimals
 * only in format_cents.
 */
#include "tools/synth/cards.h"

#include <cstdio>

#include "common/convert.h"

namespace seis::synth {

namespace {

constexpr size_t kMaxLine = 254;
constexpr int kMaxWords = 60;

// Appends one card line after checking it fits the deck reader.
bool add_card(std::string& out, const std::string& line, std::string& err) {
    int words = 0;
    bool in_word = false;
    for (char c : line) {
        bool blank = c == ' ';
        // A word counts at its first character after a blank, so repeated blanks add nothing; "PN
        // 1 0 1 24 1" has 6 words.
        if (!blank && !in_word) ++words;
        in_word = !blank;
    }
    // A line exactly at either limit still passes. On failure out is left as it was.
    if (line.size() > kMaxLine || words > kMaxWords) {
        err = "card too long for a deck line: " + line.substr(0, 40) + "...";
        return false;
    }
    out += line + "\n";
    return true;
}

std::string num(long v) {
    return std::to_string(v);
}

}  // namespace

// The sign is written apart from the digits because division drops it for small values: -5 gives
// "-0.05", and 12345 gives "123.45".
std::string format_cents(long cents) {
    long a = cents < 0 ? -cents : cents;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%ld.%02ld", cents < 0 ? "-" : "", a / 100, a % 100);
    return buf;
}

std::optional<std::string> sort_cards(const Survey& s, std::string& err) {
    const SurveyParams& p = s.params();
    std::string out;
    if (!add_card(out, "PTRN " + p.spacing + " " + num(p.channels) + " " + num(p.unit), err))
        return std::nullopt;

    // The spread as runs of consecutive relative stations.
    std::string pn = "PN 1 0";
    // Each run adds first station, count and step 1. Stations 1 to 24 and 27 to 48 give "1 24 1 27
    // 22 1". With 3 words in front, the limit of 60 words leaves room for 19 runs; a more broken
    // spread fails in add_card.
    int c = 1;
    while (c <= p.channels) {
        int first = s.relative_station(c), n = 1;
        while (c + n <= p.channels && s.relative_station(c + n) == first + n) ++n;
        for (long f : {static_cast<long>(first), static_cast<long>(n), 1L}) {
            pn += ' ';
            pn += num(f);
        }
        c += n;
    }
    if (!add_card(out, pn, err)) return std::nullopt;
    out += "SHOT\n";

    // Optional fields are positional: offsets before RN.
    bool with_rn = p.shots_per_rn > 0;
    // A later field needs the earlier ones present, so gaps are filled with 0: a cross offset of 5
    // alone gives the tail " 1 0 5", and a record number alone follows " 1 0 0".
    std::string ioff = p.inline_offset, poff = p.cross_offset;
    if (ioff.empty() && (!poff.empty() || with_rn)) ioff = "0";
    if (poff.empty() && with_rn) poff = "0";
    std::string tail = " 1";
    if (!ioff.empty()) tail += " " + ioff;
    if (!poff.empty()) tail += " " + poff;

    // Consecutive shots with the same record number form one group, as a card carries a single
    // number.
    for (int first = 0; first < p.shots;) {
        int last = first;
        while (last + 1 < p.shots && s.rn(last + 1) == s.rn(first)) ++last;
        std::string rn = with_rn ? " " + num(s.rn(first)) : "";
        // A group of one shot gets a plain SN card. The ranges give only first, last and step, so
        // they hold only while shot numbers rise by 1 and stations by shot_step: 10 shots from
        // station 101 with step 2 end at 119.
        if (p.snsn && last > first) {
            std::string line = "SNSN < " + num(s.ssn(first)) + " " + num(s.ssn(last)) + " 1 > < " +
                               num(s.shot_station(first)) + " " + num(s.shot_station(last)) + " " +
                               num(p.shot_step) + " >" + tail + rn;
            if (!add_card(out, line, err)) return std::nullopt;
        } else {
            for (int k = first; k <= last; ++k)
                if (!add_card(out, "SN " + num(s.ssn(k)) + " " + num(s.shot_station(k)) + tail + rn,
                              err))
                    return std::nullopt;
        }
        first = last + 1;
    }
    return out;
}

std::string se_cards(const Survey& s) {
    std::string out;
    long depth = round32(s.params().source_depth * 100.0);
    for (int st = s.min_station(); st <= s.max_station(); ++st) {
        long z = s.elevation_cents(st);
        out += "SE " + num(st) + " ";
        // With a source depth the lowered elevation comes before the surface one: surface 100.00
        // and depth 2.50 give "97.50 100.00". The test uses the depth in whole hundredths, so one
        // that comes to 0 gives the short card.
        if (depth != 0)
            out += format_cents(z - depth) + " " + format_cents(z);
        else
            out += format_cents(z);
        out += "\n";
    }
    return out;
}

std::optional<std::string> velf_cards(const Survey& s, std::string& err) {
    const SurveyParams& p = s.params();
    // Times beyond the processing length are refused by the moveout cards.
    float spms = 1000.0f / static_cast<float>(p.interval_us);
    // Samples divided by samples per millisecond: 1500 samples of 2000 us give 0.5 per ms and a
    // limit of 3000 ms. A time equal to the limit is accepted; one beyond it fails the whole card.
    int limit = trunc32(static_cast<float>(p.samples) / spms);
    std::string line = "VELF " + num(s.min_cdp());
    for (const auto& v : p.velocity) {
        if (v.t_ms > limit) {
            err = "velocity time " + num(v.t_ms) + " ms lies beyond the record length (" +
                  num(limit) + " ms) and cannot go on a VELF card";
            return std::nullopt;
        }
        line += ' ';
        line += num(v.t_ms);
        line += ' ';
        line += num(v.velocity);
    }
    std::string out;
    if (!add_card(out, line, err)) return std::nullopt;
    return out;
}

std::string truth_heading() {
    return "# ssn ffid rn shot_station channel receiver_station cdp offset w19 w35 "
           "source_static receiver_static dead\n";
}

// Writes the 13 fields in the order truth_heading names them, so a change to one needs the same
// change in the other. hormult fills the w35 column, and dead becomes 1 or 0.
std::string truth_line(const TraceTruth& t, int hormult) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "%d %d %d %d %d %d %d %.4f %d %d %d %d %d\n", t.ssn, t.ffid,
                  t.rn, t.shot_station, t.channel, t.receiver_station, t.cdp, t.offset, t.w19,
                  hormult, t.source_static, t.receiver_static, t.dead ? 1 : 0);
    return buf;
}

}  // namespace seis::synth
