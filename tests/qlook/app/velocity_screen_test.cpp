// qlook's velocity analysis (F8) on a synth survey whose velocities are
// known, driven by key scripts on the headless display: picks placed with
// the keys at the true velocities give VELF cards with which *NMOT flattens
// the gathers, and replace only the edited locations' cards; automatic picks
// lie within 3 % of the true velocities; the moveout panel equals *NMOT's
// output with the same card; a save stopped by SIGTERM leaves the previous
// file; the form refuses what it cannot use before the screen opens; the
// screen shows the picks where the layout puts them.
#include "qlook/app/velocity_screen.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>

#include "qlook/platform/backends/headless.h"
#include "qlook/platform/pc.h"
#include "tests/support/fault/fault.h"
#include "tests/support/frame_support.h"
#include "tests/support/run.h"
#include "tests/support/traces.h"

namespace {

using frametest::QlookRun;
using frametest::Screen;
using testsupport::read_file;
using testsupport::run_program;
using testsupport::TempDir;
namespace layout = qlook::velocity_layout;

// The survey: velocity 1600 + 0.7 t0 (ms), reflectors at 150, 500 and
// 1000 ms; 2 ms samples, 1000 of them; CDPs 201 to 279 after *SORT.
double truth(double t) {
    return 1600 + 0.7 * t;
}
const int kEvents[] = {150, 500, 1000};

void make_survey(const TempDir& dir) {
    auto r = run_program(SYNTH_BIN,
                         {"--out", "raw.dat", "--cards", "geom.txt", "--shots", "30", "--channels",
                          "24", "--velocity", "0:1600,2000:3000", "--events",
                          "150:8000,500:6000,1000:5000", "--noise", "200", "--seed", "3"},
                         dir.path().string());
    ASSERT_EQ(r.status, 0) << r.out;
    testsupport::write_file(dir.file("sort.dck"), ">>START\n*INPF raw.dat\n*SORT\n" +
                                                      read_file(dir.file("geom.txt")) +
                                                      "*OUTF cdp.dat\n>>END\n");
    r = run_program(TREMO_BIN, {"sort.dck", "sort.lst"}, dir.path().string());
    ASSERT_EQ(r.status, 0) << r.out;
}

// The form filled in: 19 CDPs per location every 10 (locations of CDPs
// 201-219, 211-229, ...; VELF CDPs 210, 220, ...), velocities 1400 to
// 3200 step 25, the default semblance window, stretch mute 70 %; F4 opens
// the screen.
std::string fields(const std::string& velf, const std::string& input = "cdp.dat") {
    return "F8 F5 \"" + input + "\" Enter \"" + velf +
           "\" Enter F3 \"19\" Enter \"10\" Enter \"1400\" Enter \"3200\" Enter \"25\" Enter Enter "
           "\"70\" Enter ";
}
std::string form(const std::string& velf, const std::string& input = "cdp.dat") {
    return fields(velf, input) + "F4 ";
}

// A pick placed with the keys: the cursor jumped to (t, v), then Ins.
std::string pick(int t, int v) {
    return "J \"" + std::to_string(t) + "\" Enter \"" + std::to_string(v) + "\" Enter Ins ";
}

int true_velocity(int t) {
    return static_cast<int>(truth(t));
}

std::string true_picks() {
    std::string keys;
    for (int t : kEvents) keys += pick(t, true_velocity(t));
    return keys;
}

std::string true_card(int cdp) {
    std::string card = "VELF " + std::to_string(cdp);
    for (int t : kEvents) card += " " + std::to_string(t) + " " + std::to_string(true_velocity(t));
    return card + "\n";
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

char pixel(const Screen& s, int x, int y) {
    return s.pixels.at(static_cast<size_t>(y)).at(static_cast<size_t>(x));
}

// Where the layout puts a pick of the spectrum (vmin 1400, vmax 3200, a
// record of 2000 ms).
int column_of(int v) {
    return layout::kSpectrumX +
           static_cast<int>(std::lround((v - 1400) * (layout::kSpectrumWidth - 1) / 1800.0));
}
int row_of(int t) {
    return layout::kTop + static_cast<int>(std::lround(t * (layout::kHeight - 1) / 2000.0));
}

// Dix: the interval velocity between (t0, v0) and (t1, v1).
long dix(double t0, double v0, double t1, double v1) {
    return std::lround(std::sqrt((v1 * v1 * t1 - v0 * v0 * t0) / (t1 - t0)));
}

TEST(VelocityScreen, KeyPicksFlattenTheGathersAndReplaceOnlyTheEditedCards) {
    TempDir dir;
    make_survey(dir);
    // An earlier file: a card inside location 1 (not at its middle CDP), one
    // at location 2's middle and one at location 3's.
    testsupport::write_file(dir.file("v.txt"),
                            "! by hand\nVELF 205 300 2500\nVELF 220 400 2000\n"
                            "VELF 230 150 1700 900 2200\n");
    // Location 1 shows the card at 205; cleared, picked at the true
    // velocities with colours on, saved on PgDn; location 2 shows its card,
    // takes location 1's picks (R), saved on PgDn; location 3 is left as it
    // was.
    const QlookRun run = frametest::qlook(
        dir.path(), form("v.txt") + "snap C " + true_picks() +
                        "A-h M \"1\" Enter \"0\" Enter snap PgDn snap R PgDn snap Esc Esc Esc");
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 4u);
    EXPECT_EQ(run.snaps[0].rows[0].rfind(
                  "VELOCITY ANALYSIS  CDP 201-219  VELF CDP 210  LOCATION 1 OF", 0),
              0u)
        << run.snaps[0].rows[0];
    EXPECT_EQ(run.snaps[0].rows[3].substr(layout::kListColumn), "  300  2500   2500");
    EXPECT_EQ(run.snaps[2].rows[0].rfind(
                  "VELOCITY ANALYSIS  CDP 211-229  VELF CDP 220  LOCATION 2 OF", 0),
              0u)
        << run.snaps[2].rows[0];
    EXPECT_EQ(run.snaps[2].rows[3].substr(layout::kListColumn), "  400  2000   2000");
    EXPECT_EQ(run.snaps[3].rows[3].substr(layout::kListColumn), "  150  1700   1700");

    // The snapshot of the three picks: the list with Dix's interval
    // velocities, the velocity axis, and on the spectrum each pick a white
    // point ringed with black, joined by white lines.
    const Screen& s = run.snaps[1];
    char want[64];
    for (int k = 0; k < 3; ++k) {
        const int t = kEvents[k], v = true_velocity(t);
        const long vint = k == 0 ? v : dix(kEvents[k - 1], true_velocity(kEvents[k - 1]), t, v);
        std::snprintf(want, sizeof want, "%5d %5d %6ld", t, v, vint);
        EXPECT_EQ(s.rows[static_cast<size_t>(3 + k)].substr(layout::kListColumn), want) << k;
        const int x = column_of(v), y = row_of(t);
        EXPECT_EQ(pixel(s, x, y), 'f') << t;
        EXPECT_EQ(pixel(s, x - 2, y + 2), 'f') << t;
        EXPECT_EQ(pixel(s, x - 3, y - 3), '.') << t;
        EXPECT_EQ(pixel(s, x + 3, y + 3), '.') << t;
        if (k > 0) {
            // The line halfway between this pick and the one before.
            const int y0 = row_of(kEvents[k - 1]);
            const int ym = (y0 + y) / 2;
            bool lit = false;
            for (int xx = layout::kSpectrumX; xx < layout::kSpectrumX + layout::kSpectrumWidth;
                 ++xx) {
                const int x0 = column_of(true_velocity(kEvents[k - 1]));
                const double expect_x = x0 + (x - x0) * static_cast<double>(ym - y0) / (y - y0);
                if (std::abs(xx - expect_x) <= 1 && pixel(s, xx, ym) == 'f') lit = true;
            }
            EXPECT_TRUE(lit) << "line to the pick at " << t;
        }
    }
    EXPECT_EQ(s.rows[2].substr(20, 4), "1400");
    EXPECT_EQ(s.rows[2].substr(39, 5), " 3200");
    // With colours the spectrum is drawn in the bands' colours, its
    // strongest red (4) on the reflectors.
    std::set<char> colours;
    for (int y = layout::kTop; y < layout::kTop + layout::kHeight; ++y)
        for (int x = layout::kSpectrumX; x < layout::kSpectrumX + layout::kSpectrumWidth; ++x)
            colours.insert(pixel(s, x, y));
    EXPECT_TRUE(colours.count('4') && colours.count('1') && colours.count('e')) << colours.size();

    // The file: the comment saying what made it, the card at 205 and the one
    // at 230 as they were, those of locations 1 and 2 at the true velocities.
    const auto lines = lines_of(read_file(dir.file("v.txt")));
    ASSERT_EQ(lines.size(), 5u) << read_file(dir.file("v.txt"));
    EXPECT_EQ(lines[0].rfind("! ", 0), 0u);
    EXPECT_NE(lines[0].find("qlook"), std::string::npos);
    EXPECT_NE(lines[0].find("cdp.dat"), std::string::npos);
    const std::string cards = read_file(dir.file("v.txt")).substr(lines[0].size() + 1);
    EXPECT_EQ(cards, "VELF 205 300 2500\n" + true_card(210) + true_card(220) +
                         "VELF 230 150 1700 900 2200\n");

    // *NMOT with the file as it stands flattens the gathers between CDPs
    // 210 and 220: every reflector not muted peaks within 2 samples of its
    // time on every trace.
    testsupport::write_file(dir.file("nmo.dck"), ">>START\n*INPF cdp.dat\n*NMOT 0.7\n" +
                                                     read_file(dir.file("v.txt")) +
                                                     "*OUTF nmo.dat\n>>END\n");
    const auto r = run_program(TREMO_BIN, {"nmo.dck", "nmo.lst"}, dir.path().string());
    ASSERT_EQ(r.status, 0) << r.out << read_file(dir.file("nmo.lst"));
    int checked = 0;
    for (const auto& t : testsupport::read_traces(dir.file("nmo.dat"))) {
        const int cdp = seis::word(t.header, seis::kCdp);
        if (cdp < 210 || cdp > 220) continue;
        for (int e : {500, 1000}) {
            const size_t at = static_cast<size_t>(e / 2);
            size_t peak = at - 20;
            for (size_t i = at - 20; i <= at + 20; ++i)
                if (t.samples[i] > t.samples[peak]) peak = i;
            if (t.samples[peak] < 2000) continue;
            EXPECT_NEAR(static_cast<double>(peak), static_cast<double>(at), 2) << cdp << " " << e;
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
}

TEST(VelocityScreen, AutomaticPicksSavedAreWithinThreePercent) {
    TempDir dir;
    make_survey(dir);
    const QlookRun run =
        frametest::qlook(dir.path(), form("auto.txt") + "A PgDn A PgDn A Esc Esc Esc");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto lines = lines_of(read_file(dir.file("auto.txt")));
    ASSERT_EQ(lines.size(), 4u) << read_file(dir.file("auto.txt"));
    for (size_t k = 1; k < lines.size(); ++k) {
        std::istringstream card(lines[k]);
        std::string velf;
        int cdp = 0;
        card >> velf >> cdp;
        EXPECT_EQ(velf, "VELF");
        EXPECT_EQ(cdp, 200 + 10 * static_cast<int>(k));
        std::vector<std::pair<int, int>> picks;
        for (int t, v; card >> t >> v;) picks.push_back({t, v});
        // Every reflector from the first down has its pick, at its true
        // velocity within 3 %.
        for (int e : kEvents) {
            bool found = false;
            for (const auto& [t, v] : picks)
                if (std::abs(t - e) <= 10) {
                    found = true;
                    EXPECT_NEAR(v, truth(t), 0.03 * truth(t)) << lines[k];
                }
            EXPECT_TRUE(found) << e << ": " << lines[k];
        }
    }
}

// The screen run in this process on location 2 with key picks: its
// moveout panel is *NMOT's output with the card saved, sample for sample.
TEST(VelocityScreen, MoveoutPanelEqualsNmotWithTheSavedCard) {
    TempDir dir;
    make_survey(dir);
    qlook::VelocitySetup setup;
    setup.input = dir.file("cdp.dat");
    setup.velf = dir.file("v.txt");
    setup.cdps_per_location = 19;
    setup.vmin = 1400;
    setup.vmax = 3200;
    setup.vstep = 25;
    setup.stretch_percent = 70;
    std::string err;
    const auto script = qlook::parse_key_script(true_picks() + pick(700, 2100), err);
    ASSERT_TRUE(script) << err;
    qlook::HeadlessBackend backend(*script, "");
    qlook::VirtualPc pc(qlook::kEgaVariant);
    pc.set_backend(&backend);
    pc.set_end_of_input([] {});  // then Esc: the screen saves and ends
    qlook::install_machine(&pc);
    qlook::VelocitySession session;
    ASSERT_EQ(session.open(setup), "");
    ASSERT_EQ(session.go_to(1), "");
    qlook::velocity_screen(session);
    qlook::install_machine(nullptr);
    ASSERT_EQ(session.picks().size(), 4u);
    const auto lines = lines_of(read_file(dir.file("v.txt")));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "VELF 220 150 1705 500 1950 700 2100 1000 2300");

    testsupport::write_file(dir.file("nmo.dck"), ">>START\n*INPF cdp.dat\n*NMOT 0.7\n" +
                                                     read_file(dir.file("v.txt")) +
                                                     "*OUTF nmo.dat\n>>END\n");
    const auto r = run_program(TREMO_BIN, {"nmo.dck", "nmo.lst"}, dir.path().string());
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::vector<int16_t>> nmot;
    for (const auto& t : testsupport::read_traces(dir.file("nmo.dat"))) {
        const int cdp = seis::word(t.header, seis::kCdp);
        if (cdp >= 211 && cdp <= 229) nmot.push_back(t.samples);
    }
    const auto& panel = session.panel();
    ASSERT_EQ(panel.size(), nmot.size());
    ASSERT_GT(panel.size(), 100u);
    for (size_t j = 0; j < panel.size(); ++j) ASSERT_EQ(panel[j], nmot[j]) << j;
}

// The constant-velocity stacks (V): ten panels labelled with their
// velocities, 1400 to 3200 in steps of 200; the reflector at 500 ms stacks
// strongest (most dots lit around its time) in a panel within 200 of its
// true velocity.
TEST(VelocityScreen, ConstantVelocityStacksStackBestNearTheTrueVelocity) {
    TempDir dir;
    make_survey(dir);
    const QlookRun run = frametest::qlook(dir.path(), form("v.txt") + "V snap Esc Esc Esc Esc");
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 1u);
    const Screen& s = run.snaps[0];
    EXPECT_EQ(s.rows[0].rfind("CONSTANT-VELOCITY STACKS  CDP 201-219", 0), 0u) << s.rows[0];
    int best = -1, most = -1;
    for (int p = 0; p < 10; ++p) {
        const int x0 = 40 + 60 * p;
        EXPECT_EQ(s.rows[2].substr(static_cast<size_t>(x0 / 8), 4), std::to_string(1400 + 200 * p));
        int lit = 0;
        for (int y = row_of(480); y <= row_of(520); ++y)
            for (int x = x0; x < x0 + 56; ++x) lit += pixel(s, x, y) != '.';
        if (lit > most) most = lit, best = p;
    }
    EXPECT_NEAR(1400 + 200 * best, truth(500), 200) << best;
}

// Locations kept after they are left and computed in the background before
// they are reached are the locations themselves: the same traces and the
// same spectrum as read and computed afresh.
TEST(VelocityScreen, LocationsKeptOrComputedAheadAreTheLocationsThemselves) {
    TempDir dir;
    make_survey(dir);
    qlook::VelocitySetup setup;
    setup.input = dir.file("cdp.dat");
    setup.velf = dir.file("v.txt");
    setup.cdps_per_location = 19;
    setup.vmin = 1400;
    setup.vmax = 3200;
    setup.vstep = 100;
    qlook::VelocitySession session;
    ASSERT_EQ(session.open(setup), "");
    const auto traces = testsupport::read_traces(dir.file("cdp.dat"));
    // Ahead (1, 2), kept (1), a jump (3) while the background works on
    // another (0), read afresh (0).
    for (int k : {0, 1, 2, 1, 3, 0}) {
        if (k != 3) session.wait_for_background();
        ASSERT_EQ(session.go_to(k), "") << k;
        std::vector<qlook::GatherTrace> gather;
        for (const auto& t : traces) {
            const int cdp = seis::word(t.header, seis::kCdp);
            if (cdp >= 201 + 10 * k && cdp <= 219 + 10 * k) gather.push_back({t.header, t.samples});
        }
        ASSERT_EQ(session.gather().size(), gather.size()) << k;
        for (size_t j = 0; j < gather.size(); ++j)
            ASSERT_EQ(session.gather()[j].samples, gather[j].samples) << k << " " << j;
        const auto spectrum = qlook::location_spectrum(gather, 2000, 1000, setup.scan(), 1);
        ASSERT_EQ(session.spectrum().size(), spectrum.size());
        for (size_t v = 0; v < spectrum.size(); ++v)
            ASSERT_EQ(session.spectrum()[v].s, spectrum[v].s) << k << " " << v;
    }
}

// A save stopped by SIGTERM in the middle of writing, or at its sync,
// leaves the previous file as it was and nothing beside it.  (At the rename
// itself the signal is held and the new file kept, as for every result.)
TEST(VelocityScreen, SaveStoppedBySigtermLeavesThePreviousFile) {
    TempDir dir;
    make_survey(dir);
    const std::string old = "VELF 210 100 1500\n";
    testsupport::write_file(dir.file("v.txt"), old);
    const auto before = testsupport::folder_files(dir.path().string());
    const std::string keys = form("v.txt") + pick(500, 1950) + "Esc Esc Esc";
    const testsupport::Fault faults[] = {{"v.txt", "write", 40, "EIO", "TERM"},
                                         {"v.txt", "fsync", 0, "EIO", "TERM"}};
    for (const auto& f : faults) {
        auto env = testsupport::fault_env(f);
        env.insert(env.end(), {"QLOOK_DISPLAY=headless", "QLOOK_KEYS=" + keys, "QLOOK_PRINT_PNG="});
        const auto r = run_program(QLOOK_BIN, {}, dir.path().string(), "", env);
        EXPECT_EQ(r.status, 128 + SIGTERM) << f.op << r.out;
        EXPECT_EQ(read_file(dir.file("v.txt")), old) << f.op;
        EXPECT_EQ(testsupport::folder_files(dir.path().string()), before) << f.op;
    }
    // Without a fault the save replaces it.
    const QlookRun ok = frametest::qlook(dir.path(), keys);
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_NE(read_file(dir.file("v.txt")).find("VELF 210 100 1500 500 1950\n"), std::string::npos)
        << read_file(dir.file("v.txt"));
}

// The form checks the files and values on F4: each refusal is said on row
// 21 and the screen does not open.
TEST(VelocityScreen, FormRefusesWhatItCannotUseBeforeTheScreenOpens) {
    TempDir dir;
    make_survey(dir);
    testsupport::write_file(dir.file("bad.txt"), "VELF 210 100\n");
    testsupport::TraceData stack;
    seis::word(stack.header, seis::kRecordIndexCode) = seis::kCdpStackData;
    seis::word(stack.header, seis::kSampleCount) = 10;
    seis::word(stack.header, seis::kSampleInterval) = 2000;
    stack.samples.assign(10, 0);
    testsupport::write_traces(dir.file("stack.dat"), {stack});
    const struct {
        std::string keys;
        std::string message;
    } cases[] = {
        {form("v.txt", "none.dat"), "Error: none.dat: No such file or directory."},
        {form("v.txt", "stack.dat"),
         "Error: stack.dat is not a file of CDP gathers (word# 1 is 2)."},
        {form("bad.txt"), "a VELF card is VELF cdp t1 v1 t2 v2 ..."},
        {form("cdp.dat"), "Error: the VELF file cdp.dat is the input file."},
        {fields("v.txt") + "F3 Enter Enter Enter Enter Enter \"3000\" Enter Enter F4 ",
         "Error: The semblance window (ms) must be from 2 to 2000."},
    };
    for (const auto& c : cases) {
        const QlookRun run = frametest::qlook(dir.path(), c.keys + "snap Esc Esc");
        ASSERT_EQ(run.snaps.size(), 1u) << c.keys;
        const Screen& s = run.snaps[0];
        EXPECT_NE(s.head.find("text"), std::string::npos) << c.keys;
        EXPECT_NE(s.rows[21].find(c.message), std::string::npos) << c.message << "\n"
                                                                 << frametest::text(s);
        EXPECT_FALSE(std::filesystem::exists(dir.file("v.txt")));
    }
    // qlook-cga has no velocity screen.
    const QlookRun cga = frametest::qlook(dir.path(), "F8 snap Esc", {}, QLOOK_CGA_BIN);
    ASSERT_EQ(cga.snaps.size(), 1u);
    EXPECT_EQ(cga.snaps[0].rows[23].rfind("This function works only on EGA graphics", 0), 0u);
}

}  // namespace
