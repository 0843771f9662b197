// An independent model of a field survey for the sort tests: what every
// trace's geometry words must be, and in which order *SORT delivers them.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/traces.h"

namespace geomtest {

struct Pattern {
    int number;
    int shot;               // the pattern's shot station
    std::vector<int> rece;  // receiver station of each channel
};

struct ShotDef {
    ShotDef(int s, int station, int p = 1, double in_line = 0, double perpendicular = 0, int r = 1,
            std::vector<int> omit = {})
        : ssn(s),
          shot(station),
          pattern(p),
          ioff(in_line),
          poff(perpendicular),
          rn(r),
          omitted(omit) {}
    int ssn;
    int shot;
    int pattern;
    double ioff;  // in length units
    double poff;
    int rn;
    std::vector<int> omitted;
};

struct Expected {
    int ssn, channel, rn, shot, receiver, cdp, offset;
};

// Every live channel of every shot, in deck order.  mult is the deck's
// common multiplier, divider the record divider.
std::vector<Expected> survey_traces(double spacing, int mult, const std::vector<Pattern>& patterns,
                                    const std::vector<ShotDef>& shots, int divider = 1);

// Output order of a CDP sort without trace key: by CDP (divided), each
// record in deck order; only the traces whose (SSN, channel) is in present.
std::vector<Expected> cdp_order(const std::vector<Expected>& traces,
                                const std::set<std::pair<int, int>>& present, int divider = 1);

// Sample values that identify SSN and channel.
int16_t tagged(int ssn, int channel, int i);

// Test fixture pieces: a directory, the deck run through tremo, the list.
class DeckRun {
  public:
    testsupport::RunResult run(const std::string& deck, bool debug = false);
    std::string list() const { return testsupport::read_file(dir.file("run.lst")); }
    bool printed(const std::string& text) const { return last.out.find(text) != std::string::npos; }
    void input(const std::vector<testsupport::TraceData>& t, const std::string& name = "in.dat") {
        testsupport::write_traces(dir.file(name), t);
    }
    std::vector<testsupport::TraceData> output(const std::string& name = "out.dat") const {
        return testsupport::read_traces(dir.file(name));
    }
    testsupport::TempDir dir;
    testsupport::RunResult last;
};

}  // namespace geomtest
