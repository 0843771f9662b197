/*
 * Computes from shots and receiver patterns the geometry each trace should carry, then filters and
 * orders those traces as a CDP sort would. The results are plain values to compare with what tremo
 * writes. DeckRun::run supplies the other side, running a deck in the fixture's own directory.
 */
#include "tests/support/geometry_model.h"

#include <algorithm>
#include <cmath>

namespace geomtest {

std::vector<Expected> survey_traces(double spacing, int mult, const std::vector<Pattern>& patterns,
                                    const std::vector<ShotDef>& shots, int divider) {
    std::vector<Expected> out;
    for (const ShotDef& s : shots) {
        // Each shot's pattern number must occur in patterns, as the search result is dereferenced
        // directly.
        const Pattern& p = *std::find_if(patterns.begin(), patterns.end(),
                                         [&](const Pattern& q) { return q.number == s.pattern; });
        for (size_t c = 1; c <= p.rece.size(); ++c) {
            if (std::count(s.omitted.begin(), s.omitted.end(), static_cast<int>(c))) continue;
            // The pattern moves along with the shot: pattern shot 10 and receiver 14, fired at 25,
            // give receiver 29.
            const int r = s.shot + p.rece[c - 1] - p.shot;
            double x = std::fabs((s.shot - r) * spacing * mult + s.ioff * mult);
            // With spacing 10, multiplier 1, four stations and a perpendicular offset of 30,
            // hypot(40, 30) gives 50; the fraction is cut off below.
            x = std::hypot(x, s.poff * mult);
            out.push_back({s.ssn, static_cast<int>(c), s.rn, s.shot, r,
                           (r + s.shot) / divider * divider, static_cast<int>(x)});
        }
    }
    return out;
}

std::vector<Expected> cdp_order(const std::vector<Expected>& traces,
                                const std::set<std::pair<int, int>>& present, int divider) {
    std::vector<Expected> v;
    for (const auto& t : traces)
        if (present.count({t.ssn, t.channel})) v.push_back(t);
    // The sort must be stable, since deck order within a record is part of the expected result.
    std::stable_sort(v.begin(), v.end(), [&](const Expected& a, const Expected& b) {
        return a.cdp / divider < b.cdp / divider;
    });
    return v;
}

int16_t tagged(int ssn, int channel, int i) {
    return static_cast<int16_t>(ssn * 100 + channel * 3 + i - 10000);
}

testsupport::RunResult DeckRun::run(const std::string& deck, bool debug) {
    testsupport::write_file(dir.file("run.dck"), deck);
    std::vector<std::string> args = {"run.dck", "run.lst"};
    if (debug) args.push_back("xxdebug");
    last = testsupport::run_program(TREMO_BIN, args, dir.path().string());
    return last;
}

}  // namespace geomtest
