// *AUTS through the tremo program: its card checks, the table file, and the
// statics of a synthetic survey recovered.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numeric>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tremo_run.h"

namespace {

class AutsRun : public testsupport::TremoRun {};

// Repeats 0 to 6 on every trace. The tests that use it look at cards and listing, so the sample
// values do not matter.
int16_t flat(int, int, int i) {
    return static_cast<int16_t>(i % 7);
}

TEST_F(AutsRun, CardErrors) {
    // 1000 samples at 2 ms: a processing length of 2000 ms.
    testsupport::write_traces(dir.file("in.dat"),
                              testsupport::raw_records({1}, 4, 1000, 2000, flat));
    // The gate limits follow from the fields 20 and 100: half the gate plus the static limit is 50
    // + 20 = 70 ms. A centre at 69 therefore starts before 0, and one at 1931 ends at 2001, past
    // the 2000 ms of the trace. PERC needs one weight per pilot CDP, three when the card names no
    // count, and must come before GCEN.
    struct Case {
        const char* cards;
        const char* line;
        const char* message;
    } cases[] = {
        {"*AUTS a.tab 20 100 3 1 0.5 0 100 9\nGCEN 1 500\n", "*AUTS a.tab 20 100 3 1 0.5 0 100 9",
         "*AUTS: Too many parameter"},
        {"*AUTS a.tab 20\nGCEN 1 500\n", "*AUTS a.tab 20", "*AUTS: Need more parameters"},
        {"*AUTS a.tab 20 100\nGCEN 100 200 90 250\n", "GCEN 100 200 90 250",
         "GCEN: CDP# (Field# 3) must increase"},
        {"*AUTS a.tab 20 100\nGCEN 100 200\nGCEN 100 250\n", "GCEN 100 250",
         "GCEN: CDP# (Field# 1) must increase"},
        {"*AUTS a.tab 20 100\nGCEN 1 69\n", "GCEN 1 69",
         "GCEN: GateCenter - HalfGateSize - StaticLimit < 0"},
        {"*AUTS a.tab 20 100\nGCEN 1 1931\n", "GCEN 1 1931",
         "GCEN: GateCenter + HalfGateSize + StaticLimit > 2000 ms"},
        {"*AUTS a.tab 20 100\nGCEN 1 500 2\n", "GCEN 1 500 2", "GCEN: Wrong number of arguments"},
        {"*AUTS a.tab 20 100\nGCEN\n", "GCEN", "GCEN: Wrong number of arguments"},
        {"*AUTS a.tab 20 100\nVELF 1 500\n", "VELF 1 500", "Invalid data card for *AUTS operation"},
        {"*AUTS a.tab 20 100\n! no gate\n*OUTF x.dat\n", "*OUTF x.dat",
         "Missing GCEN-card for *AUTS operation"},
        {"*AUTS a.tab 20 100\nPERC 1 2 1\nPERC 1 2 1\n", "PERC 1 2 1",
         "Missing GCEN-card for *AUTS operation"},
        {"*AUTS a.tab 20 100\nPERC 1 2\nGCEN 1 500\n", "PERC 1 2",
         "PERC: # of defined percentages (2) not match # of pilot CDPs (3)"},
        {"*AUTS a.tab 20 100\nPERC 1 -1 0\nGCEN 1 500\n", "PERC 1 -1 0",
         "PERC: Normalized weight is zero"},
        {"*AUTS a.tab 20 100\nGCEN 1 500\nPERC 1 2 1\n", "PERC 1 2 1",
         "Invalid card found @card:read_next_defcard"},
        {"*AUTS a.tab -1 100\nGCEN 1 500\n", "*AUTS a.tab -1 100",
         "Field# 2: Static limit must not be negative"},
        {"*AUTS a.tab 20 0\nGCEN 1 500\n", "*AUTS a.tab 20 0",
         "Field# 3: Gate size must be positive"},
        {"*AUTS a.tab 20 100 0\nGCEN 1 500\n", "*AUTS a.tab 20 100 0",
         "Field# 4: CDPpilot must be at least 1"},
        {"*AUTS a.tab 20 100 3 0\nGCEN 1 500\n", "*AUTS a.tab 20 100 3 0",
         "Field# 5: #iterations must be at least 1"},
        // The table is never written over a file of the run.
        {"*AUTS in.dat 20 100\nGCEN 1 500\n", "*AUTS in.dat 20 100",
         "AUTS table in.dat is the input file of the run"},
        {"*AUTS run.dck 20 100\nGCEN 1 500\n", "*AUTS run.dck 20 100",
         "AUTS table run.dck is the control deck of the run"},
        {"*AUTS a.tab 20 100\nGCEN 1 500\n*OUTF a.tab\n", "*OUTF a.tab",
         "Output file a.tab is the AUTS table of the run"},
    };
    for (const auto& c : cases) {
        expect_card_error(c.cards, c.line, c.message);
        // Besides the card and its message, the output must name the card file as the place of the
        // error.
        EXPECT_TRUE(printed("Error:   In cardfile")) << c.cards << last.out;
    }
}

TEST_F(AutsRun, CorrectedFieldsWarnAndAcceptedOnesDoNot) {
    testsupport::write_traces(dir.file("in.dat"),
                              testsupport::raw_records({1}, 4, 1000, 2000, flat));
    // The gate check passes at 70 ms and 1930 ms; the run stops later, at the
    // data, which carry no geometry.
    run(">>START\n*INPF in.dat\n*AUTS a.tab 20 100 4 2 1.5\nGCEN 1 70 5 1930\n>>END\n");
    EXPECT_TRUE(printed("Warning: In cardfile"));
    EXPECT_TRUE(printed("\n         Field# 4: Change CDPpilot to 5"));
    EXPECT_TRUE(printed("\n         Field# 6: Change threshold to 0.5"));
    const std::string l = list();
    EXPECT_NE(l.find("    Pilot Trace : #CDPs           = 5\n"), std::string::npos);
    EXPECT_NE(l.find("    X-correlation coeff. threshold = 0.50\n"), std::string::npos);
    EXPECT_NE(l.find("    Gate Center Time :     CDP    Time (ms)\n"
                     "                             1          70\n"
                     "                             5        1930\n"),
              std::string::npos);
    EXPECT_NE(l.find("                  CDP-Weight is equalized\n"), std::string::npos);
    // The weights are scaled so that they add up to the number of pilot CDPs: 1, 2, 1 sum to 4 and
    // are multiplied by 3 / 4, which gives 0.75, 1.50, 0.75.
    run(">>START\n*INPF in.dat\n*AUTS a.tab 20 100\nPERC 1 2 1\nGCEN 1 500\n>>END\n");
    EXPECT_NE(list().find("                  CDP-Weight : 0.75 1.50 0.75\n"), std::string::npos);
    // Both ends of the threshold range, 0 and 1, are accepted as they stand, and three pilot CDPs
    // need no correction.
    for (const char* threshold : {"1", "0"}) {
        run(std::string(">>START\n*INPF in.dat\n*AUTS a.tab 20 100 3 1 ") + threshold +
            "\nGCEN 1 500\n>>END\n");
        EXPECT_FALSE(printed("Change threshold")) << threshold;
        EXPECT_FALSE(printed("Change CDPpilot"));
        EXPECT_NE(
            list().find(std::string("    X-correlation coeff. threshold = ") + threshold + ".00\n"),
            std::string::npos);
    }
}

// ---------------------------------------------------------------- synthetic survey

struct Truth {
    std::map<int, int> source, receiver;  // static put in, samples (positive: later)
};

// Reads the truth file word by word. Word 0 is the source and word 10 its static; word 5 is the
// receiver and word 11 its static, so a data line must have at least twelve words. A source or
// receiver that appears on many lines keeps the value of the last one.
Truth read_truth(const std::string& path) {
    Truth t;
    std::istringstream in(testsupport::read_file(path));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream w(line);
        std::vector<std::string> f;
        for (std::string s; w >> s;) f.push_back(s);
        t.source[std::stoi(f[0])] = std::stoi(f[10]);
        t.receiver[std::stoi(f[5])] = std::stoi(f[11]);
    }
    return t;
}

// The maps serve lookups by number but sort their keys and merge duplicates. The order vectors
// keep the entries as printed, and the raw lines are kept for the layout checks.
struct Table {
    std::vector<std::string> lines;
    std::map<int, int> shot, rece;
    std::vector<int> shot_order, rece_order;
};

Table read_table(const std::string& path) {
    Table t;
    std::istringstream in(testsupport::read_file(path));
    std::string line;
    while (std::getline(in, line)) {
        t.lines.push_back(line);
        // A search with rfind limited to position 0 matches at the start of the line and nowhere
        // else.
        const bool shot = line.rfind("SHOT ", 0) == 0, rece = line.rfind("RECE ", 0) == 0;
        if (!shot && !rece) continue;
        // "%7d%5d" entries after the five characters of the keyword.
        for (size_t p = 5; p + 12 <= line.size(); p += 12) {
            // Numbers are cut out by column, not split at blanks, because a value that fills its
            // five characters would touch the key before it. The second entry of a line, for
            // example, has its key at columns 17 to 23 and its value at 24 to 28, counted from 0.
            const int key = std::stoi(line.substr(p, 7)), value = std::stoi(line.substr(p + 7, 5));
            (shot ? t.shot : t.rece)[key] = value;
            (shot ? t.shot_order : t.rece_order).push_back(key);
        }
    }
    return t;
}

class AutsSynth : public AutsRun {
  protected:
    // Each test makes its own survey in its own run of synth, which leaves the data, the sort and
    // velocity cards and the truth file in the test directory. If synth fails, the fatal assertion
    // here keeps the test body from running.
    void SetUp() override {
        const auto r = testsupport::run_program(SYNTH_BIN,
                                                {"--out",
                                                 "raw.dat",
                                                 "--cards",
                                                 "sort.cards",
                                                 "--velf-cards",
                                                 "velf.cards",
                                                 "--truth",
                                                 "truth.txt",
                                                 "--shots",
                                                 "12",
                                                 "--channels",
                                                 "24",
                                                 "--samples",
                                                 "1000",
                                                 "--source-statics",
                                                 "random:4",
                                                 "--receiver-statics",
                                                 "random:4",
                                                 "--events",
                                                 "300:8000,700:6000,1200:5000"},
                                                dir.path().string());
        ASSERT_EQ(r.status, 0) << r.out;
    }
    // Puts *AUTS behind *SORT and *NMOT, so that it works on gathers with geometry and moveout
    // applied. The text in auts must end with a newline, as >>END follows it directly.
    std::string deck(const std::string& auts) const {
        return ">>START\n*INPF raw.dat\n*SORT 12 19\n" +
               testsupport::read_file(dir.file("sort.cards")) + "*NMOT\n" +
               testsupport::read_file(dir.file("velf.cards")) + auts + ">>END\n";
    }
};

// Residual static left after the table's correction, less its mean.
std::vector<double> residuals(const std::map<int, int>& truth, const std::map<int, int>& table) {
    std::vector<double> r;
    // The correction is added to the static: 3 put in and -3 in the table leave 0. A number that
    // the table lacks makes at() throw, so a gap cannot pass as a zero correction.
    for (const auto& [k, v] : truth) r.push_back(v + table.at(k));
    // Taking off the mean removes a shift common to all entries: leftovers of 2, 2, 3 and 1 become
    // 0, 0, 1 and -1.
    const double mean = std::accumulate(r.begin(), r.end(), 0.0) / static_cast<double>(r.size());
    for (auto& x : r) x -= mean;
    return r;
}

// The vector must not be empty, since the sum is divided by its size.
double rms(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x * x;
    return std::sqrt(s / static_cast<double>(v.size()));
}

TEST_F(AutsSynth, RecoversTheStaticsPutIn) {
    // The gate of 200 ms is centred on the event at 300 ms, so it spans 200 to 400 ms, and 180 to
    // 420 ms with the static limit added on both sides. The three iterations matter for the count
    // of listed tables at the end.
    ASSERT_EQ(run(deck("*AUTS auts.tab 20 200 3 3\nGCEN 201 300\n")).status, 0) << last.out;
    ASSERT_FALSE(printed("Error")) << last.out;
    const Truth truth = read_truth(dir.file("truth.txt"));
    const Table table = read_table(dir.file("auts.tab"));
    ASSERT_EQ(table.shot.size(), truth.source.size());
    ASSERT_EQ(table.rece.size(), truth.receiver.size());
    // A source correction is the negative of its static up to one constant
    // shared by all sources: shifts are whole samples, and the pilot, a stack
    // of the data, carries the mean static of its CDPs.
    const auto rs = residuals(truth.source, table.shot);
    for (double x : rs) EXPECT_LE(std::fabs(x), 1.5);
    // Receivers are measured by fewer traces at the ends of the line and
    // follow the pilot's slow drift along it: the correction leaves less than
    // two thirds of the static put in.
    std::vector<double> put_in;
    for (const auto& [k, v] : truth.receiver) put_in.push_back(v);
    // The mean is removed from the statics put in because residuals() removes it from what is
    // left; otherwise a common shift would make the correction look better than it is.
    const double m =
        std::accumulate(put_in.begin(), put_in.end(), 0.0) / static_cast<double>(put_in.size());
    for (auto& x : put_in) x -= m;
    EXPECT_LT(rms(residuals(truth.receiver, table.rece)), rms(put_in) * 2.0 / 3.0);
    std::vector<double> src_in;
    for (const auto& [k, v] : truth.source) src_in.push_back(v);
    // The half sample added to the limit allows for shifts in whole samples, which cannot follow
    // small statics closely.
    EXPECT_LT(rms(rs), 0.5 * rms(src_in) + 0.5);

    EXPECT_NE(list().find("CDP : Auts Static (in sample) Table"), std::string::npos);
    EXPECT_TRUE(printed("\nNumber of bad cross-correlations for AUTS-operation = "));
    EXPECT_TRUE(printed("\nAuts-Iteration# 3"));
    // The listing repeats the table after each of the three iterations, while the file holds it
    // once, so the listing must have three times as many RECE lines.
    EXPECT_EQ(testsupport::count_of(list(), "\nRECE "),
              3 * testsupport::count_of(testsupport::read_file(dir.file("auts.tab")), "\nRECE "));
}

TEST_F(AutsSynth, TableLayout) {
    ASSERT_EQ(run(deck("*AUTS auts.tab 20 200\nGCEN 201 300\n")).status, 0) << last.out;
    const Truth truth = read_truth(dir.file("truth.txt"));
    const Table t = read_table(dir.file("auts.tab"));
    // The maps are sorted by number, so the first and last keys are the limits of the survey.
    const int min_shot = truth.source.begin()->first, max_shot = truth.source.rbegin()->first;
    const int min_rece = truth.receiver.begin()->first, max_rece = truth.receiver.rbegin()->first;
    char header[64];
    // Each number takes ten characters and so lines up under its title, which is ten characters
    // wide as well.
    std::snprintf(header, sizeof header, "%10d%10d%10d%10d", min_shot, max_shot, min_rece,
                  max_rece);
    ASSERT_GE(t.lines.size(), 5u);
    EXPECT_EQ(t.lines[0], "AUTS TABLE:");
    EXPECT_EQ(t.lines[1], "   MinShot   MaxShot   MinRece   MaxRece");
    EXPECT_EQ(t.lines[2], header);
    EXPECT_EQ(t.lines[3], "");
    // Every station and source in range, in order, six to a line, each
    // block after an empty line.
    std::vector<int> reces(static_cast<size_t>(max_rece - min_rece + 1)),
        shots(static_cast<size_t>(max_shot - min_shot + 1));
    std::iota(reces.begin(), reces.end(), min_rece);
    std::iota(shots.begin(), shots.end(), min_shot);
    EXPECT_EQ(t.rece_order, reces);
    EXPECT_EQ(t.shot_order, shots);
    // Rounds up to whole lines of six: 13 entries give (13 + 5) / 6 = 3 lines.
    const size_t rece_lines = (reces.size() + 5) / 6, shot_lines = (shots.size() + 5) / 6;
    // Four header lines, the last of them empty, then the receivers, one empty line and the
    // sources. A newline at the end of the file adds no line here, because getline drops it; the
    // last check of this test looks for it separately.
    ASSERT_EQ(t.lines.size(), 4 + rece_lines + 1 + shot_lines);
    for (size_t i = 0; i < rece_lines; ++i) {
        EXPECT_EQ(t.lines[4 + i].rfind("RECE ", 0), 0u);
        // The last line holds what is left over: with 13 entries the third line has one, which
        // makes 5 + 12 = 17 characters.
        EXPECT_EQ(t.lines[4 + i].size(), 5 + 12 * std::min<size_t>(6, reces.size() - 6 * i));
    }
    EXPECT_EQ(t.lines[4 + rece_lines], "");
    EXPECT_EQ(t.lines[5 + rece_lines].rfind("SHOT ", 0), 0u);
    EXPECT_EQ(testsupport::read_file(dir.file("auts.tab")).back(), '\n');
}

TEST_F(AutsSynth, SurveyRangesWiderThanSixteenBitsAreRefused) {
    // Writes sorted gathers first, so that the geometry words exist and can be altered in a copy
    // below.
    ASSERT_EQ(run(">>START\n*INPF raw.dat\n*SORT 12 19\n" +
                  testsupport::read_file(dir.file("sort.cards")) + "*OUTF g.dat\n>>END\n")
                  .status,
              0)
        << last.out;
    const auto gathers = output("g.dat");
    // -32768 is the lowest value of a 16-bit word. Counted from there, a range that ends at 0 or
    // above already has at least 32769 numbers, more than the 32767 allowed.
    for (const auto& [word_no, message] :
         {std::pair{seis::kMinSourceSequence, "Total shot > 32767"},
          std::pair{seis::kMinReceiverStation, "Total rece > 32767"}}) {
        // A new copy for each case keeps the other range valid, so each message is provoked by its
        // own header word.
        auto bad = gathers;
        for (auto& t : bad) seis::word(t.header, word_no) = -32768;
        testsupport::write_traces(dir.file("bad.dat"), bad);
        // This deck has no *SORT, which leaves the altered header words as they were written to
        // bad.dat.
        const auto r =
            run(">>START\n*INPF bad.dat\n*NMOT\n" + testsupport::read_file(dir.file("velf.cards")) +
                "*AUTS auts.tab 20 200\nGCEN 201 300\n>>END\n");
        EXPECT_EQ(r.status, 1) << message;
        EXPECT_TRUE(printed(message)) << r.out;
    }
}

TEST_F(AutsSynth, NoTraceInTheOffsetRange) {
    // Fields 7 and 8 ask for offsets from 30000 to 32767, which no trace of this survey has. The
    // run must then end with advice on these fields and without a table file.
    run(deck("*AUTS auts.tab 20 200 3 1 0.5 30000 32767\nGCEN 201 300\n"));
    EXPECT_TRUE(
        printed("Error:   No good stacked trace has been found.\n"
                "Check *AUTS-card for minimum & maximum offsets (Field# 7 & 8)\n"
                "or check input seismic data"))
        << last.out;
    EXPECT_FALSE(testsupport::file_exists(dir.file("auts.tab")));
}

}  // namespace
