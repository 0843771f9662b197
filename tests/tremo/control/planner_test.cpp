// The phase planner: which operations each phase holds, for decks of the
// shapes that split and that do not.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/traces.h"
#include "tremo/control/card.h"
#include "tremo/control/operations.h"
#include "tremo/control/proc.h"
#include "tremo/control/tempname.h"

namespace {

// Stands in for an operation: keeps its card kind and reads over its cards.
class Dummy : public Process {
  public:
    // Reading on in the constructor leaves the deck at the next operation card as soon as the
    // object exists, so decks of bare operation cards can be planned without the real operations.
    explicit Dummy(def_cardtype card) : Process(card, false) { read_next_defcard(); }
};

Process* dummy_factory(def_cardtype card) {
    return new Dummy(card);
}

class Planner : public ::testing::Test {
  protected:
    // Decks and checks name files without a folder ("in.dat", "in.T00"), so the test works inside
    // its own folder; the old one is saved first for TearDown to return to.
    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        testsupport::write_traces(
            "in.dat",
            testsupport::raw_records({1, 2}, 3, 8, 2000, [](int, int, int) { return 1; }));
        set_operation_factory(dummy_factory);
    }
    // tremo_delete runs while the working directory is still the test folder, because the reserved
    // names are relative to it. A test may already have called it, so it has to stand a second
    // call.
    void TearDown() override {
        tremo_delete();
        set_operation_factory(nullptr);
        std::filesystem::current_path(old_);
    }

    // Plans the deck of the given operation cards; returns the card kinds per phase.
    std::vector<std::vector<def_cardtype>> plan(const std::vector<std::string>& cards) {
        std::string deck = ">>START\n";
        for (const auto& c : cards) deck += c + "\n";
        deck += ">>END\n";
        // The deck goes through an unnamed temporary file; the rewind is needed because the same
        // stream is written and then read. "plan.dck" is only the name handed on with it.
        std::FILE* f = std::tmpfile();
        std::fputs(deck.c_str(), f);
        std::rewind(f);
        open_deck(f, "plan.dck");
        // These calls build on each other and must keep this order. Nothing here starts the
        // processing of traces, so a test sees the plan alone.
        init_process();
        tremo_init();
        tremo_check();
        std::vector<std::vector<def_cardtype>> phases;
        for (int i = 0; i < total_phases(); ++i) {
            std::vector<def_cardtype> ops;
            // end_index is one past the phase's last process: start 0 and end 2 hold processes 0
            // and 1.
            for (int k = phase_at(i).start_index; k < phase_at(i).end_index; ++k)
                ops.push_back(process_at(k)->card());
            phases.push_back(ops);
        }
        return phases;
    }

    testsupport::TempDir dir_;
    std::filesystem::path old_;
};

using Phases = std::vector<std::vector<def_cardtype>>;

TEST_F(Planner, InputAndOutputMakeOnePhase) {
    EXPECT_EQ(plan({"*INPF in.dat", "*OUTF out.dat"}), (Phases{{INPF, OUTFCARD}}));
}

// The first sort can share the phase that reads the input; compare the next test, where a second
// sort cannot.
TEST_F(Planner, SortAfterFilterInTheInputPhaseDoesNotSplit) {
    EXPECT_EQ(plan({"*INPF in.dat", "*F_FILT", "*SORT", "*OUTF out.dat"}),
              (Phases{{INPF, F_FILT, SORT, OUTFCARD}}));
}

// Five cards become seven processes: the planner itself adds the OUTFTEMP that ends the first
// phase and the INPF that opens the second.
TEST_F(Planner, SecondSortGetsAPhaseFedByATemporaryFile) {
    EXPECT_EQ(plan({"*INPF in.dat", "*SORT", "*NMOT", "*SORT", "*OUTF out.dat"}),
              (Phases{{INPF, SORT, NMOT, OUTFTEMP}, {INPF, SORT, OUTFCARD}}));
    EXPECT_TRUE(testsupport::file_exists("in.T00"));  // reserved while planning
}

// The output a.dat stands directly before the sort and already ends the phase, so only an INPF is
// added and no temporary output.
TEST_F(Planner, OutputFollowedBySortEndsItsPhase) {
    EXPECT_EQ(plan({"*INPF in.dat", "*OUTF a.dat", "*SORT", "*STAK", "*OUTF b.dat"}),
              (Phases{{INPF, OUTFCARD}, {INPF, SORT, STAK, OUTFCARD}}));
}

// The split falls at b.dat, the output directly before the sort; a.dat stays in the middle of the
// first phase.
TEST_F(Planner, OutputFollowedByAnotherOutputBeforeTheSortDoesNotSplit) {
    EXPECT_EQ(plan({"*INPF in.dat", "*OUTF a.dat", "*NMOT", "*OUTF b.dat", "*SORT", "*OUTF c.dat"}),
              (Phases{{INPF, OUTFCARD, NMOT, OUTFCARD}, {INPF, SORT, OUTFCARD}}));
}

// Nothing has changed the traces before *AUTS, so the next phase starts with an INPF and no
// OUTFTEMP is planned.
TEST_F(Planner, StaticsDirectlyAfterInputThenTheInputAgain) {
    EXPECT_EQ(plan({"*INPF in.dat", "*AUTS", "*OUTF out.dat"}),
              (Phases{{INPF, AUTS}, {INPF, OUTFCARD}}));
}

// With *NMOT in between, the traces *AUTS needs are no longer those of in.dat, and a temporary
// output hands them on.
TEST_F(Planner, StaticsAfterAnotherOperationGetATemporaryOutput) {
    EXPECT_EQ(plan({"*INPF in.dat", "*NMOT", "*AUTS"}),
              (Phases{{INPF, NMOT, OUTFTEMP}, {INPF, AUTS}}));
}

TEST_F(Planner, ResidualStaticsAfterAnOutputReadItBack) {
    EXPECT_EQ(plan({"*INPF in.dat", "*OUTF a.dat", "*RESE"}),
              (Phases{{INPF, OUTFCARD}, {INPF, RESE}}));
}

// The first sort stays in the input phase and each of the other 24 opens a phase, giving 25. The
// deck has no output card, so the last phase ends with its sort, while an inner one such as
// phases[10] ends with OUTFTEMP.
TEST_F(Planner, MoreThanTwentyPhases) {
    std::vector<std::string> cards = {"*INPF in.dat"};
    for (int i = 0; i < 25; ++i) cards.push_back("*SORT");
    Phases phases = plan(cards);
    // An ASSERT, since a shorter plan would make back() and phases[10] read outside the vector.
    ASSERT_EQ(phases.size(), 25u);
    EXPECT_EQ(phases.back(), (std::vector<def_cardtype>{INPF, SORT}));
    EXPECT_EQ(phases[10], (std::vector<def_cardtype>{INPF, SORT, OUTFTEMP}));
}

// Three sorts make three phases with two hand-overs between them, hence serials 00 and 01 on the
// input's name; the history name follows o.dat instead.
TEST_F(Planner, TemporaryNamesFollowTheInputName) {
    plan({"*INPF in.dat", "*SORT", "*SORT", "*SORT", "*OUTF o.dat"});
    EXPECT_TRUE(testsupport::file_exists("in.T00"));
    EXPECT_TRUE(testsupport::file_exists("in.T01"));
    EXPECT_TRUE(testsupport::file_exists("o.H00"));
    // The run's end removes the temporaries; the history name reserved for
    // o.dat is given back too, as planning alone wrote no output.
    tremo_delete();
    EXPECT_FALSE(testsupport::file_exists("in.T00"));
    EXPECT_FALSE(testsupport::file_exists("in.T01"));
    EXPECT_FALSE(testsupport::file_exists("o.H00"));
}

// The inner blocks matter: the names are given back or kept when the TempName goes out of scope,
// so the checks on what is left follow the closing brace.
TEST(TempNames, PrimaryNamesAndSerials) {
    testsupport::TempDir dir;
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    {
        TempName h('H', false, false);
        EXPECT_EQ(h.get_primary_name("RESULT.DAT"), "RESULT.H");
        EXPECT_EQ(h.get_primary_name("RESULT"), "RESULT.H");
        // The cut is at the first dot of the whole path, here the one in the folder name.
        EXPECT_EQ(h.get_primary_name("dir.v2/RESULT.DAT"), "dir.H");
        EXPECT_EQ(h.get_primary_name(std::string(27, 'a') + ".x"), std::string(27, 'a') + ".H");
        // Reserving a name creates its file, so RESULT.SGY, which has the same primary name, gets
        // the next serial.
        EXPECT_EQ(h.unique_filename("RESULT.DAT"), "RESULT.H00");
        EXPECT_EQ(h.unique_filename("RESULT.SGY"), "RESULT.H01");
        EXPECT_EQ(testsupport::read_file("RESULT.H00"), "M");
    }
    // A run that does not end keeps none of the names it reserved ...
    EXPECT_FALSE(testsupport::file_exists("RESULT.H00"));
    EXPECT_FALSE(testsupport::file_exists("RESULT.H01"));
    // ... and a name taken by a link, even a dangling one, is passed over
    // without creating anything where it points.
    std::filesystem::create_symlink("nowhere/target", "RESULT.H00");
    {
        TempName h('H', false, false);
        EXPECT_EQ(h.unique_filename("RESULT.DAT"), "RESULT.H01");
        // This must come before the block ends, or the name would be given back as in the block
        // above.
        run_completed();
    }
    EXPECT_FALSE(std::filesystem::exists("nowhere"));
    // A run that ended keeps its history names.
    EXPECT_TRUE(testsupport::file_exists("RESULT.H01"));
    // Serials are padded to two digits but not cut to them: 7 gives 07 and 123 stays 123.
    EXPECT_EQ(getname("A.T", 7), "A.T07");
    EXPECT_EQ(getname("A.T", 123), "A.T123");
    std::filesystem::current_path(old);
}

// A name fits when it is the data file's primary name followed by at least two digits and nothing
// else: H00 and H123 pass, H0 and H0x do not. A path beginning with "../" is refused even when the
// data file has the same one.
TEST(TempNames, TrustedHistoryNames) {
    struct Case {
        const char* name;
        const char* data;
        bool ok;
    } cases[] = {
        {"RESULT.H00", "RESULT.DAT", true},  {"RESULT.H123", "RESULT.DAT", true},
        {"RESULT.H0", "RESULT.DAT", false},  {"OTHER.H00", "RESULT.DAT", false},
        {"RESULT.H0x", "RESULT.DAT", false}, {"/etc/passwd", "RESULT.DAT", false},
        {"out/R.H01", "out/R.DAT", true},    {"../R.H01", "../R.DAT", false},
        {"RESULT.H00", "RESULT", true},
    };
    for (const auto& c : cases) EXPECT_EQ(made_from(c.name, c.data, 'H'), c.ok) << c.name;
}

}  // namespace
