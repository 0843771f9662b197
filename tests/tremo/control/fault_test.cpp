// Nothing lost: runs that fail, are refused or are stopped by a signal leave
// the old output and its history byte for byte as they were and no file of
// their own behind.  Faults are injected into the real program by the
// preloaded fault library.
#include "tests/support/fault/fault.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/traces.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Fault;
using testsupport::RunResult;
using testsupport::TempDir;

int16_t tagged(int record, int channel, int i) {
    return static_cast<int16_t>(record * 7 + channel * 3 + i % 50);
}

// Every file of the folder (links as "-> target") except the deck and the listing.
std::map<std::string, std::string> snapshot(const TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        if (name == "run.dck" || name == "run.lst") continue;
        if (e.is_symlink())
            files[name] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            files[name] = testsupport::read_file(e.path().string());
        else
            files[name] = "(other)";
    }
    return files;
}

class NothingLost : public ::testing::Test {
  protected:
    // in.dat: 600 records of 4 traces of 500 samples, 2,976,000 bytes, more
    // than the 1 MiB a buffered read takes at once.  geo.dat: 3 records for
    // the decks that sort.  out.dat and out.H00: an earlier run's result.
    void SetUp() override {
        std::vector<int> ssns;
        for (int r = 1; r <= 600; ++r) ssns.push_back(r);
        testsupport::write_traces(dir.file("in.dat"),
                                  testsupport::raw_records(ssns, 4, 500, 1000, tagged));
        testsupport::write_traces(dir.file("geo.dat"),
                                  testsupport::raw_records({1, 2, 3}, 4, 5, 1000, tagged));
        ASSERT_EQ(run(">>START\n*INPF in.dat 1 2\n*OUTF out.dat\n>>END\n").status, 0) << last.out;
        ASSERT_TRUE(testsupport::file_exists(dir.file("out.H00")));
        before = snapshot(dir);
    }
    RunResult run(const std::string& deck, const std::vector<std::string>& env = {}) {
        testsupport::write_file(dir.file("run.dck"), deck);
        last = testsupport::run_program(TREMO_BIN, {"run.dck", "run.lst"}, dir.path().string(), "",
                                        env);
        return last;
    }
    // The folder holds exactly what it held before the run.
    void expect_unchanged(const std::string& what) {
        const auto after = snapshot(dir);
        for (const auto& [name, bytes] : before) {
            auto it = after.find(name);
            EXPECT_TRUE(it != after.end() && it->second == bytes)
                << what << ": " << name << " changed or lost";
        }
        for (const auto& [name, bytes] : after)
            EXPECT_TRUE(before.count(name)) << what << ": " << name << " left behind";
    }

    // Puts the folder back as it was, so that one case cannot hide the next.
    void restore() {
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string name = e.path().filename().string();
            if (name != "run.dck" && name != "run.lst" && !before.count(name))
                fs::remove_all(e.path());
        }
        for (const auto& [name, bytes] : before)
            if (bytes.rfind("-> ", 0) != 0 && bytes != "(other)")
                testsupport::write_file(dir.file(name), bytes);
    }

    TempDir dir;
    RunResult last;
    std::map<std::string, std::string> before;
};

const std::string kCopy = ">>START\n*INPF in.dat\n*OUTF out.dat\n>>END\n";
// A sort then a re-sort: the second phase reads a temporary in geo.T00.
const std::string kTwoPhases =
    ">>START\n*INPF geo.dat\n*SORT\nPTRN 10 4\nPN 1 0 -4 4 1\nSHOT\nSNSN <1 3 1> <100 102 1>\n"
    "*RSRT 86 19\n*OUTF out.dat\n>>END\n";
// A filter runs in batches on two threads: the faults meet the read-ahead
// and the ordered writing.
const std::string kFiltered = ">>START\n*INPF in.dat\n*F_FILT LC 0 8\n*OUTF out.dat\n>>END\n";
const std::string kStopped = "; nothing of this run is kept\n";

struct Case {
    const char* what;
    const std::string* deck;
    Fault fault;  // no op: no fault
    int status;
    std::string message;
};

TEST_F(NothingLost, FailedAndStoppedRunsLeaveEverythingAsItWas) {
    // The library counts the bytes of each call.  Before processing, the
    // input's opening reads 482 bytes (its first header, its last record
    // word, the header again for the size check); then each trace is read
    // as 240 + 1000 bytes.  After 1200 traces the next read is refused:
    // byte 1200 x 1240 = 1488000 of the file, half-way.  Signals are raised
    // between two calls, at a trace's start.
    const long long half_way = 482 + 1200 * 1240LL;
    // The temporary: its reservation writes "M", then traces of 250 bytes;
    // read back, it is opened with 482 bytes and scanned trace by trace.
    const long long temp_written = 1 + 4 * 250;
    const long long temp_read = 482 + 4 * 250;
    const Case cases[] = {
        {"read error half-way",
         &kCopy,
         {"in.dat", "read", half_way, "EIO", ""},
         1,
         "Error:   Cannot read file in.dat at byte 1488000: Input/output error"},
        {"full disk",
         &kCopy,
         {"out.dat", "write", 100000, "ENOSPC", ""},
         1,
         "Error:   While output to file out.dat\nRan out of disk space"},
        {"sync fails",
         &kCopy,
         {"out.dat", "fsync", 0, "EIO", ""},
         1,
         "Error:   Cannot write file out.dat: Input/output error"},
        {"rename fails",
         &kCopy,
         {"out.dat", "rename", 0, "EIO", ""},
         1,
         "Error:   Cannot put file out.dat in place"},
        {"history file full",
         &kCopy,
         {"out.H00", "write", 0, "ENOSPC", ""},
         1,
         "Error:   Cannot write output history-file out.H00"},
        // The reservation's "M" passes; the cards do not.
        {"history scratch full",
         &kCopy,
         {"HISTORY.B", "write", 1, "ENOSPC", ""},
         1,
         "Error:   Cannot write temporary file HISTORY.B00 for processing-history parameters"},
        {"list file full",
         &kCopy,
         {"run.lst", "write", 0, "ENOSPC", ""},
         1,
         "Error:   Cannot write the list file: No space left on device"},
        {"temporary full",
         &kTwoPhases,
         {"geo.T0", "write", temp_written, "ENOSPC", ""},
         1,
         "Error:   While output to file geo.T00\nRan out of disk space"},
        {"SIGTERM writing",
         &kCopy,
         {"out.dat", "write", 100 * 1240, "EIO", "TERM"},
         128 + 15,
         "tremo: stopped by SIGTERM" + kStopped},
        {"SIGINT reading",
         &kCopy,
         {"in.dat", "read", half_way, "EIO", "INT"},
         128 + 2,
         "tremo: stopped by SIGINT" + kStopped},
        {"SIGHUP in the history",
         &kCopy,
         {"out.H00", "write", 0, "EIO", "HUP"},
         128 + 1,
         "tremo: stopped by SIGHUP" + kStopped},
        {"SIGTERM in a temporary",
         &kTwoPhases,
         {"geo.T0", "write", temp_written, "EIO", "TERM"},
         128 + 15,
         "tremo: stopped by SIGTERM" + kStopped},
        {"read error half-way, batched",
         &kFiltered,
         {"in.dat", "read", half_way, "EIO", ""},
         1,
         "Error:   Cannot read file in.dat at byte 1488000: Input/output error"},
        {"full disk, batched",
         &kFiltered,
         {"out.dat", "write", 100000, "ENOSPC", ""},
         1,
         "Error:   While output to file out.dat\nRan out of disk space"},
        {"SIGTERM writing, batched",
         &kFiltered,
         {"out.dat", "write", 100 * 1240, "EIO", "TERM"},
         128 + 15,
         "tremo: stopped by SIGTERM" + kStopped},
        {"SIGINT reading, batched",
         &kFiltered,
         {"in.dat", "read", half_way, "EIO", "INT"},
         128 + 2,
         "tremo: stopped by SIGINT" + kStopped},
        {"SIGINT reading a temporary",
         &kTwoPhases,
         {"geo.T0", "read", temp_read, "EIO", "INT"},
         128 + 2,
         "tremo: stopped by SIGINT" + kStopped},
    };
    for (const Case& c : cases) {
        auto env = testsupport::fault_env(c.fault);
        env.push_back("SEIS_THREADS=2");
        run(*c.deck, env);
        EXPECT_EQ(last.status, c.status) << c.what << "\n" << last.out;
        EXPECT_NE(last.out.find(c.message), std::string::npos) << c.what << "\n" << last.out;
        expect_unchanged(c.what);
        restore();
    }
    // The same decks without a fault do replace the output.
    ASSERT_EQ(run(kTwoPhases).status, 0) << last.out;
    EXPECT_EQ(testsupport::read_traces(dir.file("out.dat")).size(), 12u);
    ASSERT_EQ(run(kCopy).status, 0) << last.out;
    EXPECT_EQ(testsupport::read_traces(dir.file("out.dat")).size(), 2400u);
}

// An input cut by another program while the run reads it: an error that
// says so, never a crash, and the old output kept.
TEST_F(NothingLost, AnInputCutUnderTheRunIsAnError) {
    // Cut inside trace 1201 (from 1) when the run's reading passes half-way.
    const long long cut = 1200 * 1240LL + 100;
    Fault f{"in.dat", "read", 482 + 1200 * 1240LL, "EIO", ""};
    f.cut = cut;
    run(kCopy, testsupport::fault_env(f));
    EXPECT_EQ(last.status, 1) << last.out;
    EXPECT_NE(last.out.find("Error:   Input file in.dat changed during the run: it ends inside the "
                            "trace at byte "),
              std::string::npos)
        << last.out;
    EXPECT_NE(last.out.find("(file size now " + std::to_string(cut) + " bytes)"), std::string::npos)
        << last.out;
    EXPECT_EQ(fs::file_size(dir.file("in.dat")), static_cast<uintmax_t>(cut));
    before.erase("in.dat");
    auto after = snapshot(dir);
    after.erase("in.dat");
    EXPECT_EQ(after, before);
}

// A sort's input cut after its scan, at the first positioned read: the
// planned reads (one thread, and with the read-ahead of a second) find the
// file shorter than the scan did.  Cut at a trace's end, where a read of
// the next trace finds no byte at all, and inside a trace.
TEST_F(NothingLost, ASortInputCutAfterItsScanIsAnError) {
    const std::string kSort =
        ">>START\n*INPF geo.dat\n*SORT\nPTRN 10 4\nPN 1 0 -4 4 1\nSHOT\nSNSN <1 3 1> <100 102 "
        "1>\n*OUTF out.dat\n>>END\n";
    const std::string geo = testsupport::read_file(dir.file("geo.dat"));
    ASSERT_EQ(geo.size(), 12u * 250u);  // 12 traces of 120 + 5 words
    for (const char* threads : {"SEIS_THREADS=1", "SEIS_THREADS=2"}) {
        for (const long long cut : {1000LL, 1100LL}) {
            Fault f{"geo.dat", "pread", 0, "EIO", ""};
            f.cut = cut;
            auto env = testsupport::fault_env(f);
            env.push_back(threads);
            run(kSort, env);
            const std::string what = std::string(threads) + " cut " + std::to_string(cut);
            EXPECT_EQ(last.status, 1) << what << "\n" << last.out;
            EXPECT_NE(last.out.find("Error:   Input file geo.dat changed during the run: it ends "),
                      std::string::npos)
                << what << "\n"
                << last.out;
            EXPECT_NE(last.out.find("the trace at byte "), std::string::npos) << last.out;
            EXPECT_NE(last.out.find("(file size now " + std::to_string(cut) + " bytes)"),
                      std::string::npos)
                << what << "\n"
                << last.out;
            EXPECT_EQ(fs::file_size(dir.file("geo.dat")), static_cast<uintmax_t>(cut)) << what;
            testsupport::write_file(dir.file("geo.dat"), geo);
            expect_unchanged(what);
        }
    }
    // Whole, the same deck replaces the output.
    ASSERT_EQ(run(kSort).status, 0) << last.out;
    EXPECT_EQ(testsupport::read_traces(dir.file("out.dat")).size(), 12u);
}

// A fault of the deck found only when the run is under way.
TEST_F(NothingLost, ADeckFaultFoundAtRunTimeLosesNothing) {
    run(">>START\n*INPF in.dat\n*OUTF out.dat\n*NMOT\nVELF 100 0 2000\n*OUTF out2.dat\n>>END\n");
    EXPECT_EQ(last.status, 1);
    EXPECT_NE(last.out.find("Error:   No field-geometry (*SORT) has been assigned"),
              std::string::npos)
        << last.out;
    expect_unchanged("deck fault");
}

// Names a result cannot replace are refused before anything is touched.
TEST_F(NothingLost, LinksProtectedOutputsAndOddInputsAreRefusedAtOnce) {
    testsupport::write_file(dir.file("victim.txt"), "keep me\n");
    fs::create_symlink("victim.txt", dir.file("link.dat"));
    ASSERT_EQ(::mkfifo(dir.file("pipe.dat").c_str(), 0600), 0);
    fs::create_directory(dir.file("folder.dat"));
    before = snapshot(dir);
    struct Refusal {
        std::string deck_body;
        std::string message;
    };
    const Refusal refusals[] = {
        {"*INPF in.dat\n*OUTF link.dat\n",
         "Output file link.dat is a symbolic link; give the file's own name"},
        {"*INPF in.dat\n*OUTF folder.dat\n", "Output file folder.dat is a folder"},
        {"*INPF pipe.dat\n*OUTF new.dat\n", "Input file pipe.dat is a FIFO, not a regular file"},
        {"*INPF folder.dat\n*OUTF new.dat\n",
         "Input file folder.dat is a folder, not a regular file"},
    };
    for (const Refusal& r : refusals) {
        run(">>START\n" + r.deck_body + ">>END\n");
        EXPECT_EQ(last.status, 1) << r.deck_body;
        EXPECT_NE(last.out.find(r.message), std::string::npos) << r.deck_body << last.out;
        expect_unchanged(r.deck_body);
    }
    // A deck that is a FIFO is refused too, before the list file is made.
    last = testsupport::run_program(TREMO_BIN, {"pipe.dat", "pipe.lst"}, dir.path().string());
    EXPECT_EQ(last.status, 1);
    EXPECT_NE(last.out.find("Input-Deck File \"pipe.dat\" is not a regular file"),
              std::string::npos)
        << last.out;
    expect_unchanged("FIFO deck");
    // A write-protected output, and an output whose history name is a link.
    fs::permissions(dir.file("out.dat"),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    before = snapshot(dir);
    run(kCopy);
    EXPECT_EQ(last.status, 1);
    EXPECT_NE(last.out.find("Output file out.dat is write-protected"), std::string::npos)
        << last.out;
    expect_unchanged("write-protected");
    fs::permissions(dir.file("out.dat"), fs::perms::owner_write, fs::perm_options::add);
    fs::remove(dir.file("out.H00"));
    fs::create_symlink("victim.txt", dir.file("out.H00"));
    before = snapshot(dir);
    run(kCopy);
    EXPECT_EQ(last.status, 1);
    EXPECT_NE(last.out.find("History file out.H00 is a symbolic link"), std::string::npos)
        << last.out;
    expect_unchanged("history link");
}

// An output another run is writing (here: the test holds its lock) is
// refused at the start, and the other run's file is left alone.
TEST_F(NothingLost, AnOutputAnotherRunIsWritingIsRefused) {
    const int fd = ::open(dir.file("out.dat").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    run(kCopy);
    EXPECT_EQ(last.status, 1);
    EXPECT_NE(last.out.find("Output file out.dat is being written by another run"),
              std::string::npos)
        << last.out;
    expect_unchanged("locked");
    ::close(fd);
    ASSERT_EQ(run(kCopy).status, 0) << last.out;
}

// Names the run makes for itself pass over links, dangling ones included,
// and create nothing where they point.
TEST_F(NothingLost, GeneratedNamesNeverFollowLinks) {
    fs::create_symlink("elsewhere/scratch", dir.file("HISTORY.B00"));
    fs::create_symlink("elsewhere/history", dir.file("new.H00"));
    fs::create_symlink("elsewhere/temporary", dir.file("geo.T00"));
    const std::string deck = kTwoPhases;
    std::string d = deck;
    d.replace(d.find("*OUTF out.dat"), 13, "*OUTF new.dat");
    ASSERT_EQ(run(d).status, 0) << last.out;
    EXPECT_FALSE(fs::exists(dir.file("elsewhere")));
    EXPECT_TRUE(fs::is_symlink(dir.file("HISTORY.B00")));
    EXPECT_TRUE(fs::is_symlink(dir.file("new.H00")));
    EXPECT_TRUE(fs::is_symlink(dir.file("geo.T00")));
    EXPECT_TRUE(testsupport::file_exists(dir.file("new.H01")));
    EXPECT_FALSE(testsupport::file_exists(dir.file("geo.T01")));  // the temporary is gone
    EXPECT_FALSE(testsupport::file_exists(dir.file("HISTORY.B01")));
    EXPECT_EQ(testsupport::read_traces(dir.file("new.dat")).size(), 12u);
}

}  // namespace

// The commit is one step a signal cannot split: a signal that comes while
// the results are renamed into place is held until all of them are there,
// and then the status (0) and the message say they were kept.  A rename
// that fails puts the history last, so the output's history never describes
// another output.
TEST_F(NothingLost, TheCommitIsOneStepASignalCannotSplit) {
    // What a clean run of the filtered deck writes, made in a folder of its own.
    TempDir clean;
    fs::copy_file(dir.file("in.dat"), clean.file("in.dat"));
    testsupport::write_file(clean.file("run.dck"), kFiltered);
    ASSERT_EQ(
        testsupport::run_program(TREMO_BIN, {"run.dck", "run.lst"}, clean.path().string()).status,
        0);
    const std::string want_data = testsupport::read_file(clean.file("out.dat"));
    const std::string want_history = testsupport::read_file(clean.file("out.H00"));
    ASSERT_NE(want_data, before["out.dat"]);

    // SIGTERM at the first rename (the output's): both go in place.
    for (const std::string sig : {"TERM", "INT", "HUP"}) {
        run(kFiltered, testsupport::fault_env({"out.dat", "rename", 0, "EIO", sig}));
        EXPECT_EQ(last.status, 0) << sig << "\n" << last.out;
        EXPECT_NE(last.out.find("tremo: stopped by SIG" + sig +
                                " after its results were put in place; they are kept"),
                  std::string::npos)
            << last.out;
        EXPECT_EQ(last.out.find("nothing of this run is kept"), std::string::npos) << last.out;
        auto after = snapshot(dir);
        EXPECT_EQ(after.size(), before.size()) << sig;  // nothing else left
        EXPECT_TRUE(after["out.dat"] == want_data) << sig;
        EXPECT_EQ(after["out.H00"], want_history) << sig;
        restore();
    }
    // SIGTERM while the output is synced, before any rename: nothing kept.
    run(kFiltered, testsupport::fault_env({"out.dat", "fsync", 0, "EIO", "TERM"}));
    EXPECT_EQ(last.status, 128 + 15) << last.out;
    EXPECT_NE(last.out.find("tremo: stopped by SIGTERM" + kStopped), std::string::npos) << last.out;
    expect_unchanged("SIGTERM at the sync");
    // The history's rename fails after the output's: the message names what
    // is in place and the status is 1.
    run(kFiltered, testsupport::fault_env({"out.H00", "rename", 0, "EIO", ""}));
    EXPECT_EQ(last.status, 1) << last.out;
    EXPECT_NE(last.out.find("(put in place already: out.dat)"), std::string::npos) << last.out;
    EXPECT_TRUE(testsupport::read_file(dir.file("out.dat")) == want_data);
    EXPECT_EQ(testsupport::read_file(dir.file("out.H00")), before["out.H00"]);
    EXPECT_EQ(snapshot(dir).size(), before.size());
    restore();
}

// One sync per result file and one per folder, and none of a file nothing
// was written to: a copy syncs its output, its history and their folder.
TEST_F(NothingLost, ARunSyncsEachResultAndItsFolderOnce) {
    const std::string log = dir.file("syncs.log");
    for (const std::string* deck : {&kCopy, &kFiltered, &kTwoPhases}) {
        fs::remove(log);
        ASSERT_EQ(run(*deck, testsupport::sync_log_env(log)).status, 0) << last.out;
        const std::string syncs = testsupport::read_file(log);
        // Unnamed results show as "/#<inode> (deleted)" in the folder.
        EXPECT_EQ(testsupport::count_of(syncs, "\n"), 3) << syncs;
        EXPECT_EQ(testsupport::count_of(syncs, "fsync " + dir.path().string() + "\n"), 1) << syncs;
        EXPECT_EQ(testsupport::count_of(syncs, "(deleted)\n"), 2) << syncs;
    }
}

// SIGKILL at random (seeded) moments, replacing an output and making a new
// one: the old output stays byte for byte (or, killed after the commit, the
// new one stands whole with its history), and once the next run in the
// folder has run nothing of the killed one is left: no temporary, no scratch
// file, no reserved name, and the next run's history takes the first serial.
TEST_F(NothingLost, AKillAtAnyMomentLeavesNothingOnceTheNextRunHasStarted) {
    const std::string to_new =
        ">>START\n*INPF geo.dat\n*SORT\nPTRN 10 4\nPN 1 0 -4 4 1\nSHOT\nSNSN <1 3 1> "
        "<100 102 1>\n*RSRT 86 19\n*OUTF new.dat\n>>END\n";
    // The clean results, and how long a run takes here.
    TempDir clean;
    for (const char* f : {"in.dat", "geo.dat", "out.dat", "out.H00"})
        fs::copy_file(dir.file(f), clean.file(f));
    std::map<std::string, std::map<std::string, std::string>> want;
    long longest_us = 0;
    for (const std::string* deck : {&kTwoPhases, &to_new}) {
        testsupport::write_file(clean.file("run.dck"), *deck);
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_EQ(testsupport::run_program(TREMO_BIN, {"run.dck", "run.lst"}, clean.path().string())
                      .status,
                  0);
        const long us = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                              std::chrono::steady_clock::now() - t0)
                                              .count());
        longest_us = std::max(longest_us, us);
        // What the run wrote: the files new or changed.
        for (const auto& [name, bytes] :
             testsupport::folder_files(clean.path().string(), {"run.dck", "run.lst"}))
            if (!before.count(name) || before.at(name) != bytes) want[*deck][name] = bytes;
        for (const auto& [name, bytes] : before) testsupport::write_file(clean.file(name), bytes);
        fs::remove(clean.file("new.dat"));
        fs::remove(clean.file("new.H00"));
    }
    std::mt19937 gen(25);
    std::uniform_int_distribution<long> moment(0, longest_us);
    for (int k = 0; k < 12; ++k) {
        const std::string& deck = k % 2 == 0 ? kTwoPhases : to_new;
        const long at = moment(gen);
        testsupport::write_file(dir.file("run.dck"), deck);
        last = testsupport::run_program_killed(TREMO_BIN, {"run.dck", "run.lst"},
                                               dir.path().string(), "", {}, at);
        const std::string what = "kill at " + std::to_string(at) + " us, case " + std::to_string(k);
        auto after = snapshot(dir);
        if (last.status == 128 + SIGKILL) {
            // The old output, or the new one whole with its own history.
            const auto& w = want[deck];
            if (&deck == &kTwoPhases) {
                EXPECT_TRUE((after["out.dat"] == before["out.dat"] &&
                             after["out.H00"] == before["out.H00"]) ||
                            (after["out.dat"] == w.at("out.dat") &&
                             (after["out.H00"] == w.at("out.H00") ||
                              after["out.H00"] == before["out.H00"])))
                    << what;
            } else {
                EXPECT_TRUE(!after.count("new.dat") || after["new.dat"].empty() ||
                            after["new.dat"] == w.at("new.dat"))
                    << what;
            }
        }
        // The next run in the folder: whole results and nothing else.
        ASSERT_EQ(run(deck).status, 0) << what << "\n" << last.out;
        after = snapshot(dir);
        auto expected = before;
        for (const auto& [name, bytes] : want[deck]) expected[name] = bytes;
        EXPECT_EQ(after.size(), expected.size()) << what;
        for (const auto& [name, bytes] : after)
            EXPECT_TRUE(expected.count(name) && expected[name] == bytes) << what << ": " << name;
        restore();
    }
}
