// Faults of the disk and signals during a scan: the earlier scan file stays
// byte-identical, nothing is left beside it, and the run says why it ended.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/fault/fault.h"
#include "tests/support/kelda_support.h"
#include "tests/support/run.h"

namespace {

std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(KeldaFaults, TheEarlierScanFileSurvivesEveryFault) {
    kelda_test::ScratchDir dir;
    // CDPs 1 to 3 of two traces, 50 samples: 6 traces of 340 bytes.  Read
    // to check the file: 240 bytes of the first header, then 6 headers.
    kelda_test::write_traces(dir / "in.dat", kelda_test::gathers({1, 2, 3}, 2, 50, 2000));
    const long long checked = 240 + 6 * 240;
    // One velocity, no stack: 6 traces and a separator of 340 bytes written.
    const std::string answers = "in.dat\nout.dat\n\n\n\n\n\n\n2000\n\n";
    const std::string old_output = "an earlier scan file\n";
    testsupport::write_file(dir / "out.dat", old_output);

    struct Case {
        const char* name;
        testsupport::Fault fault;
        int status;
        std::string message;
    };
    const std::string stopped = "; nothing of this run is kept\n";
    const Case cases[] = {
        {"disk full",
         {"out.dat", "write", 1000, "ENOSPC", ""},
         1,
         "\nERROR: Cannot write the output data!"},
        {"sync fails",
         {"out.dat", "fsync", 0, "EIO", ""},
         1,
         "\nERROR: Cannot write the output data! (out.dat: cannot write: Input/output error)"},
        {"rename fails",
         {"out.dat", "rename", 0, "EACCES", ""},
         1,
         "\nERROR: Cannot write the output data! (out.dat: cannot rename the result into place: "
         "Permission "
         "denied)"},
        // At the header of the third trace the scan reads.
        {"input unreadable",
         {"in.dat", "read", checked + 2 * 340, "EIO", ""},
         1,
         "\nERROR: Cannot read the input data!"},
        {"SIGTERM while writing",
         {"out.dat", "write", 2 * 340, "EIO", "TERM"},
         128 + SIGTERM,
         "kelda: stopped by SIGTERM" + stopped},
        {"SIGINT while reading",
         {"in.dat", "read", checked + 340, "EIO", "INT"},
         128 + SIGINT,
         "kelda: stopped by SIGINT" + stopped},
        {"SIGHUP at the sync",
         {"out.dat", "fsync", 0, "EIO", "HUP"},
         128 + SIGHUP,
         "kelda: stopped by SIGHUP" + stopped},
    };
    for (const Case& c : cases) {
        const auto r = testsupport::run_program(KELDA_BIN, {}, dir.path(), answers,
                                                testsupport::fault_env(c.fault));
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << "\n" << r.out;
        EXPECT_EQ(r.out.find("Execution time"), std::string::npos) << c.name;
        EXPECT_EQ(testsupport::read_file(dir / "out.dat"), old_output) << c.name;
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"in.dat", "out.dat"})) << c.name;
    }
    // Without a fault the scan replaces it: 7 traces of 340 bytes.
    const auto r = testsupport::run_program(KELDA_BIN, {}, dir.path(), answers);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(std::filesystem::file_size(dir / "out.dat"), 7u * 340u);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"in.dat", "out.dat"}));
}

// SIGKILL at random (seeded) moments of a scan: the earlier scan file byte
// for byte or the whole new one, and nothing else once the next scan in the
// folder has started.
TEST(KeldaFaults, AKillAtAnyMomentLeavesTheOldFileAndNothingElse) {
    kelda_test::ScratchDir dir;
    kelda_test::write_traces(dir / "in.dat",
                             kelda_test::gathers({1, 2, 3, 4, 5, 6}, 12, 500, 2000));
    const std::string answers = "in.dat\nout.dat\n\n\n\n\n\n\n1500\n2000\n2500\n\n";
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(testsupport::run_program(KELDA_BIN, {}, dir.path(), answers).status, 0);
    const long us = static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0)
            .count());
    const std::string want = testsupport::read_file(dir / "out.dat");
    std::mt19937 gen(25);
    std::uniform_int_distribution<long> moment(0, us);
    for (int k = 0; k < 6; ++k) {
        testsupport::write_file(dir / "out.dat", "an earlier scan file\n");
        const long at = moment(gen);
        testsupport::run_program_killed(KELDA_BIN, {}, dir.path(), answers, {}, at);
        const std::string now = testsupport::read_file(dir / "out.dat");
        EXPECT_TRUE(now == "an earlier scan file\n" || now == want) << "killed at " << at;
        ASSERT_EQ(testsupport::run_program(KELDA_BIN, {}, dir.path(), answers).status, 0);
        EXPECT_TRUE(testsupport::read_file(dir / "out.dat") == want);
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"in.dat", "out.dat"}))
            << "killed at " << at;
    }
}

// The input cut under the run, by the scan's reading or the spectrum's: at a
// trace's end, where the file then seems to end early, and inside a trace.
// Either way the run ends with status 1 naming the file and where it ends,
// and the earlier files stay.
TEST(KeldaFaults, AnInputCutUnderTheRunIsAnError) {
    kelda_test::ScratchDir dir;
    kelda_test::write_traces(dir / "in.dat", kelda_test::gathers({1, 2, 3}, 2, 50, 2000));
    const std::string input = testsupport::read_file(dir / "in.dat");
    ASSERT_EQ(input.size(), 6u * 340u);
    const long long checked = 240 + 6 * 240;  // the file's check, as above
    const std::string answers = "in.dat\nout.dat\n\n\n\n\n\n\n2000\n\n";
    const std::string old_output = "an earlier scan file\n";
    testsupport::write_file(dir / "out.dat", old_output);
    testsupport::write_file(dir / "spec.dat", old_output);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        long long after;  // bytes read before the cut
        long long cut;
    };
    const Case cases[] = {
        {"scan, at a trace's end", {}, checked + 2 * 340, 4 * 340},
        {"scan, inside a trace", {}, checked + 2 * 340, 4 * 340 + 100},
        // The scan has read the whole file once.
        {"spectrum, at a trace's end",
         {"--spectrum", "spec.dat"},
         checked + 6 * 340 + 340,
         3 * 340},
    };
    for (const Case& c : cases) {
        testsupport::Fault f{"in.dat", "read", c.after, "EIO", ""};
        f.cut = c.cut;
        const auto r = testsupport::run_program(KELDA_BIN, c.args, dir.path(), answers,
                                                testsupport::fault_env(f));
        EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
        EXPECT_NE(r.out.find("\nERROR: Input data in.dat changed during the run: it ends at byte " +
                             std::to_string(c.cut) + ", the scan found 2040 bytes!"),
                  std::string::npos)
            << c.name << "\n"
            << r.out;
        EXPECT_EQ(testsupport::read_file(dir / "out.dat"), old_output) << c.name;
        EXPECT_EQ(testsupport::read_file(dir / "spec.dat"), old_output) << c.name;
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"in.dat", "out.dat", "spec.dat"}))
            << c.name;
        testsupport::write_file(dir / "in.dat", input);
    }
}

}  // namespace
