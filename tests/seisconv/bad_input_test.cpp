// Bad input: each refusal names the file and what is wrong, exits with 1 and
// leaves nothing behind (no output, no temporary file, an old output
// untouched).  And tremo, qlook and kelda name a foreign input's format and
// the command that converts it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <tuple>

#include "tests/support/fault/fault.h"
#include "tests/support/seisconv_support.h"

using convtest::Seg2Trace;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

std::vector<Seg2Trace> seg2_record(int format, int samples_of_second) {
    std::vector<Seg2Trace> out;
    for (int c = 1; c <= 2; ++c) {
        Seg2Trace t;
        t.format = format;
        t.strings = {"CHANNEL_NUMBER " + std::to_string(c), "SAMPLE_INTERVAL 0.001"};
        int n = c == 2 ? samples_of_second : 8;
        for (int k = 0; k < n; ++k) t.values.push_back(k);
        out.push_back(t);
    }
    return out;
}

void patch(const std::string& path, size_t at, std::initializer_list<unsigned char> bytes) {
    std::string b = testsupport::read_file(path);
    for (unsigned char c : bytes) b[at++] = static_cast<char>(c);
    testsupport::write_file(path, b);
}

void cut(const std::string& path, size_t drop) {
    std::string b = testsupport::read_file(path);
    testsupport::write_file(path, b.substr(0, b.size() - drop));
}

}  // namespace

TEST(BadInput, RefusedWithTheFileNamedAndNothingLeft) {
    TempDir dir;
    const std::string d = dir.path().string();
    testsupport::write_traces(dir.file("ours.dat"),
                              testsupport::raw_records({1, 2}, 3, 50, 1000, [](int, int c, int i) {
                                  return static_cast<int16_t>(c * 10 + i);
                              }));
    // A good SEG-Y (big-endian IBM, 50 samples) to spoil in several ways.
    ASSERT_EQ(convtest::seisconv(d, {"export", "ours.dat", "-o", "good.sgy"}).status, 0);
    const std::string good = testsupport::read_file(dir.file("good.sgy"));
    testsupport::write_file(dir.file("cut.sgy"), good);
    cut(dir.file("cut.sgy"), 37);
    testsupport::write_file(dir.file("code.sgy"), good);
    patch(dir.file("code.sgy"), 3224, {0x00, 0x09});  // sample format code 9
    // Trace 2 really of 60 samples (40 bytes more), and its header saying so.
    testsupport::write_file(dir.file("unequal.sgy"),
                            good.substr(0, 3600 + 880) + std::string(40, '\0') + good.substr(4480));
    patch(dir.file("unequal.sgy"), 3600 + 440 + 114, {0x00, 0x3C});
    convtest::write_seg2(dir.file("cut.sg2"), false, {}, seg2_record(1, 8));
    cut(dir.file("cut.sg2"), 6);
    convtest::write_seg2(dir.file("code.sg2"), false, {}, seg2_record(1, 8));
    {
        // The format byte of the second trace descriptor: 12 bytes in.
        std::string b = testsupport::read_file(dir.file("code.sg2"));
        uint32_t p = static_cast<unsigned char>(b[36]) | static_cast<unsigned char>(b[37]) << 8 |
                     static_cast<unsigned char>(b[38]) << 16 |
                     static_cast<uint32_t>(static_cast<unsigned char>(b[39])) << 24;
        patch(dir.file("code.sg2"), p + 12, {7});
    }
    convtest::write_seg2(dir.file("unequal.sg2"), true, {}, seg2_record(2, 12));
    testsupport::write_file(dir.file("notes.txt"), "survey notes, not seismic data\n");
    // No traces: an empty file (an SU file holds nothing else), and a SEG-2
    // file whose descriptor block lists no trace.
    testsupport::write_file(dir.file("empty.su"), "");
    convtest::write_seg2(dir.file("none.sg2"), false, {"UNITS METERS"}, {});
    testsupport::write_file(dir.file("out.dat"), "old output");

    struct Case {
        std::vector<std::string> inputs;
        const char* message;
    };
    const Case cases[] = {
        {{"cut.sgy"}, "cut.sgy: truncated SEG-Y file"},
        {{"code.sgy"}, "code.sgy: unknown sample format code 9"},
        {{"unequal.sgy"}, "unequal.sgy: traces of unequal length: trace 2 has 60 samples"},
        {{"cut.sg2"}, "cut.sg2: truncated SEG-2 file"},
        {{"code.sg2"}, "code.sg2: unknown sample format code 7 in trace 2"},
        {{"unequal.sg2"},
         "unequal.sg2: traces of unequal length: trace 2 has 12 samples, the first 8"},
        {{"notes.txt"}, "notes.txt: not a SEG-Y, SU or SEG-2 file"},
        {{"ours.dat"}, "ours.dat: not a SEG-Y, SU or SEG-2 file"},
        {{"good.sgy", "cut.sg2"}, "cut.sg2: truncated SEG-2 file"},
        {{"missing.sgy"}, "missing.sgy: cannot open: No such file or directory"},
        {{"empty.su"}, "empty.su: an empty file (0 bytes): no traces"},
        {{"none.sg2"},
         "none.sg2: a SEG-2 file with no traces (its trace pointer block lists none)"},
        {{"good.sgy", "empty.su"}, "empty.su: an empty file (0 bytes): no traces"},
    };
    const auto before = convtest::listing(d);
    for (const Case& c : cases) {
        std::vector<std::string> args{"import"};
        args.insert(args.end(), c.inputs.begin(), c.inputs.end());
        args.insert(args.end(), {"-o", "out.dat"});
        auto r = convtest::seisconv(d, args);
        EXPECT_EQ(r.status, 1) << c.message << "\n" << r.out;
        EXPECT_NE(r.out.find(std::string("seisconv: ") + c.message), std::string::npos) << r.out;
        EXPECT_EQ(testsupport::read_file(dir.file("out.dat")), "old output") << c.message;
        EXPECT_EQ(convtest::listing(d), before) << c.message;
    }
    // info gives the same reasons for the files without traces.
    for (const char* name : {"empty.su", "none.sg2"}) {
        auto r = convtest::seisconv(d, {"info", name});
        EXPECT_EQ(r.status, 1) << name << "\n" << r.out;
        EXPECT_NE(r.out.find(std::string("seisconv: ") + name + ": " +
                             (name[0] == 'e' ? "an empty file (0 bytes): no traces"
                                             : "a SEG-2 file with no traces")),
                  std::string::npos)
            << r.out;
    }
    // A good import replaces the old output and leaves no temporary file.
    auto r = convtest::seisconv(d, {"import", "good.sgy", "-o", "out.dat"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(convtest::listing(d), before);
    EXPECT_EQ(testsupport::read_traces(dir.file("out.dat")).size(), 6u);
    // Export refuses a file that is not ours the same way.
    r = convtest::seisconv(d, {"export", "good.sgy", "-o", "again.sgy"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("good.sgy is a SEG-Y file, not a trace file"), std::string::npos) << r.out;
    EXPECT_EQ(convtest::listing(d), before);
}

TEST(BadInput, UsageErrors) {
    TempDir dir;
    const std::string d = dir.path().string();
    const std::vector<std::vector<std::string>> cases = {
        {"import", "a.sgy"},
        {"import", "-o", "x.dat"},
        {"import", "a.sgy", "--scale", "0", "-o", "x.dat"},
        {"import", "a.sgy", "--records", "5-1", "-o", "x.dat"},
        {"import", "a.sgy", "--bogus", "-o", "x.dat"},
        {"export", "a.dat", "-o", "x.txt"},
        {"export", "a.dat", "-o", "x.sgy", "--format", "ebcdic"},
        {"export", "a.dat", "-o", "x.su", "--format", "ibm"},
        {"convert", "a"}};
    for (const auto& args : cases) {
        auto r = convtest::seisconv(d, args);
        EXPECT_EQ(r.status, 2) << args[1] << "\n" << r.out;
        EXPECT_NE(r.out.find("seisconv: "), std::string::npos) << r.out;
    }
    EXPECT_TRUE(convtest::listing(d).empty());
    // --help prints the program's page of the manual.
    auto r = convtest::seisconv(d, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("# seisconv: ", 0), 0u) << r.out;
    for (const char* option : {"--scale", "--gathers", "--records", "--channels", "--reverse",
                               "--cards", "--station-spacing", "--format", "--endian"})
        EXPECT_NE(r.out.find(std::string("`") + option), std::string::npos) << option;
}

TEST(ForeignInput, TremoQlookAndKeldaNameTheFormatAndTheCommand) {
    TempDir dir;
    const std::string d = dir.path().string();
    testsupport::write_traces(dir.file("ours.dat"),
                              testsupport::raw_records({1, 2}, 3, 50, 1000, [](int, int c, int i) {
                                  return static_cast<int16_t>(c * 10 + i);
                              }));
    ASSERT_EQ(convtest::seisconv(d, {"export", "ours.dat", "-o", "line.su"}).status, 0);
    ASSERT_EQ(convtest::seisconv(d, {"export", "ours.dat", "-o", "line.sgy"}).status, 0);
    convtest::write_seg2(dir.file("shot.sg2"), false, {}, seg2_record(4, 8));

    // tremo: the listing carries the message.
    testsupport::write_file(dir.file("su.dck"), ">>START\n*INPF line.su\n*OUTF x.dat\n>>END\n");
    auto r = testsupport::run_program(TREMO_BIN, {"su.dck", "su.lst"}, d);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(testsupport::read_file(dir.file("su.lst"))
                  .find("line.su is an SU file, not a trace file; bring it in with: seisconv "
                        "import line.su -o line.dat"),
              std::string::npos)
        << testsupport::read_file(dir.file("su.lst"));

    // kelda: the answer to its first question is the input.
    r = testsupport::run_program(KELDA_BIN, {}, d, "line.sgy\n");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("line.sgy is a SEG-Y file, not a trace file; bring it in with: seisconv "
                         "import line.sgy -o line.dat"),
              std::string::npos)
        << r.out;

    // qlook's batch command line.
    r = testsupport::run_program("/usr/bin/env",
                                 {"QLOOK_DISPLAY=headless", "QLOOK_KEYS=Esc", "QLOOK_PRINT_PNG=",
                                  QLOOK_BIN, "s", "shot.sg2", "1", "1", "0", "100"},
                                 d);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("shot.sg2 is a SEG-2 file, not a trace file; bring it in with: seisconv "
                         "import shot.sg2 -o shot.dat"),
              std::string::npos)
        << r.out;
}

TEST(Faults, AFailedWriteOrASignalLeavesNothingAndTheOldFileAsItWas) {
    TempDir dir;
    const std::string d = dir.path().string();
    auto r = testsupport::run_program(
        SYNTH_BIN, {"--out", "raw.dat", "--shots", "3", "--channels", "24", "--samples", "500"}, d);
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(convtest::seisconv(d, {"export", "raw.dat", "-o", "in.sgy"}).status, 0);
    ASSERT_EQ(convtest::seisconv(d, {"export", "raw.dat", "-o", "in.su"}).status, 0);
    testsupport::write_file(dir.file("out.dat"), "old output");
    testsupport::write_file(dir.file("out.sgy"), "old export");
    testsupport::write_file(dir.file("out.su"), "old su");
    const auto before = convtest::listing(d);
    struct Case {
        std::vector<std::string> args;
        std::string target;  // the old file that must stay
        testsupport::Fault fault;
        int status;
    };
    // A signal strikes at a write that starts at the point, so the points
    // lie on trace boundaries: traces of 240 + 2 * 500 bytes in our file.
    // SEG-Y import reads through a memory mapping; SEG-Y export writes its
    // headers through segyio and its traces in batches with pwrite.
    const Case cases[] = {
        {{"import", "in.sgy", "-o", "out.dat"},
         "out.dat",
         {".out.dat.", "write", 20000, "ENOSPC", ""},
         1},
        {{"import", "in.sgy", "-o", "out.dat"}, "out.dat", {".out.dat.", "fsync", 0, "EIO", ""}, 1},
        {{"import", "in.sgy", "-o", "out.dat"},
         "out.dat",
         {".out.dat.", "write", 16 * 1240, "EIO", "TERM"},
         128 + 15},
        {{"import", "in.su", "-o", "out.dat"}, "out.dat", {"in.su", "read", 30000, "EIO", ""}, 1},
        {{"export", "raw.dat", "-o", "out.sgy"},
         "out.sgy",
         {".out.sgy.", "fsync", 0, "EIO", ""},
         1},
        {{"export", "raw.dat", "-o", "out.sgy"},
         "out.sgy",
         {".out.sgy.", "fsync", 0, "EIO", "INT"},
         128 + 2},
        {{"export", "raw.dat", "-o", "out.sgy"},
         "out.sgy",
         {".out.sgy.", "write", 20000, "ENOSPC", ""},
         1},
        {{"export", "raw.dat", "-o", "out.sgy"},
         "out.sgy",
         {".out.sgy.", "write", 20000, "EIO", "TERM"},
         128 + 15},
        {{"export", "raw.dat", "-o", "out.su"},
         "out.su",
         {".out.su.", "write", 20000, "ENOSPC", ""},
         1},
    };
    for (const Case& c : cases) {
        const std::string what = c.args[0] + " " + c.fault.op + " " + c.fault.signal;
        const std::string old = testsupport::read_file(dir.file(c.target));
        r = testsupport::run_program(SEISCONV_BIN, c.args, d, "", testsupport::fault_env(c.fault));
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.out;
        EXPECT_NE(r.out.find("seisconv: "), std::string::npos) << what << "\n" << r.out;
        EXPECT_EQ(testsupport::read_file(dir.file(c.target)), old) << what;
        EXPECT_EQ(convtest::listing(d), before) << what;
    }
}

// The trace file and its cards go in place together: a signal at the first
// rename is held until both stand, then the run says they were kept (status
// 0); a full disk for the cards keeps neither.  Each result and the folder
// are synced once.
TEST(Faults, ImportCommitsTheTraceFileAndItsCardsTogether) {
    TempDir dir;
    const std::string d = dir.path().string();
    ASSERT_EQ(testsupport::run_program(
                  SYNTH_BIN,
                  {"--out", "raw.dat", "--shots", "3", "--channels", "24", "--samples", "500"}, d)
                  .status,
              0);
    ASSERT_EQ(convtest::seisconv(d, {"export", "raw.dat", "-o", "in.sgy"}).status, 0);
    {
        // Positions for the cards: three shots 50 m apart, each with a spread
        // of 24 receivers 25 m apart starting at its source.
        std::string b = testsupport::read_file(dir.file("in.sgy"));
        const auto be = [&b](size_t at, int32_t v, int bytes) {
            for (int k = 0; k < bytes; ++k)
                b[at + static_cast<size_t>(k)] =
                    static_cast<char>((static_cast<uint32_t>(v) >> (8 * (bytes - 1 - k))) & 0xFF);
        };
        for (int i = 0; i < 72; ++i) {
            const size_t h = 3600 + static_cast<size_t>(i) * (240 + 4 * 500);
            const int source = (i / 24) * 50, receiver = source + (i % 24) * 25;
            be(h + 36, receiver - source, 4);
            be(h + 70, 1, 2);
            be(h + 72, source, 4);
            be(h + 80, receiver, 4);
        }
        testsupport::write_file(dir.file("in.sgy"), b);
    }
    const std::vector<std::string> import = {"import",  "in.sgy",  "-o",
                                             "out.dat", "--cards", "out.cards"};
    ASSERT_EQ(convtest::seisconv(d, import).status, 0);
    const std::string data = testsupport::read_file(dir.file("out.dat"));
    const std::string cards = testsupport::read_file(dir.file("out.cards"));
    const auto restore = [&] {
        testsupport::write_file(dir.file("out.dat"), "old output");
        testsupport::write_file(dir.file("out.cards"), "old cards");
    };
    restore();
    const auto before = convtest::listing(d);

    auto r =
        testsupport::run_program(SEISCONV_BIN, import, d, "",
                                 testsupport::fault_env({"out.dat", "rename", 0, "EIO", "TERM"}));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("seisconv: stopped by SIGTERM after its results were put in place; they "
                         "are kept"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(testsupport::read_file(dir.file("out.dat")) == data);
    EXPECT_EQ(testsupport::read_file(dir.file("out.cards")), cards);
    EXPECT_EQ(convtest::listing(d), before);

    restore();
    r = testsupport::run_program(SEISCONV_BIN, import, d, "",
                                 testsupport::fault_env({"out.cards", "write", 0, "ENOSPC", ""}));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(testsupport::read_file(dir.file("out.dat")), "old output");
    EXPECT_EQ(testsupport::read_file(dir.file("out.cards")), "old cards");
    EXPECT_EQ(convtest::listing(d), before);

    const std::string log = dir.file("syncs.log");
    ASSERT_EQ(testsupport::run_program(SEISCONV_BIN, import, d, "", testsupport::sync_log_env(log))
                  .status,
              0);
    std::string syncs = testsupport::read_file(log);
    EXPECT_EQ(testsupport::count_of(syncs, "\n"), 3) << syncs;
    EXPECT_EQ(testsupport::count_of(syncs, "fsync " + d + "\n"), 1) << syncs;
    fs::remove(log);
    ASSERT_EQ(testsupport::run_program(SEISCONV_BIN, {"export", "raw.dat", "-o", "out.sgy"}, d, "",
                                       testsupport::sync_log_env(log))
                  .status,
              0);
    syncs = testsupport::read_file(log);
    EXPECT_EQ(testsupport::count_of(syncs, "\n"), 2) << syncs;
    fs::remove(log);
}

// SIGKILL at random (seeded) moments of seisconv import and export, and of
// plot: the old output byte for byte or the whole new one, and nothing else
// once the next run in the folder has started.
TEST(Faults, AKillAtAnyMomentLeavesTheOldOutputAndNothingElse) {
    TempDir dir;
    const std::string d = dir.path().string();
    ASSERT_EQ(testsupport::run_program(
                  SYNTH_BIN,
                  {"--out", "raw.dat", "--shots", "6", "--channels", "24", "--samples", "1000"}, d)
                  .status,
              0);
    ASSERT_EQ(convtest::seisconv(d, {"export", "raw.dat", "-o", "in.sgy"}).status, 0);
    struct Form {
        std::string bin;
        std::vector<std::string> args;
        std::string out;
    };
    const Form forms[] = {
        {SEISCONV_BIN, {"import", "in.sgy", "-o", "out.dat"}, "out.dat"},
        {SEISCONV_BIN, {"export", "raw.dat", "-o", "out.sgy"}, "out.sgy"},
        {SEISCONV_BIN, {"export", "raw.dat", "-o", "out.su"}, "out.su"},
        {PLOT_BIN, {"--in", "raw.dat", "--out", "out.png"}, "out.png"},
    };
    std::mt19937 gen(25);
    for (const Form& f : forms) {
        fs::remove(dir.file(f.out));
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_EQ(testsupport::run_program(f.bin, f.args, d).status, 0) << f.out;
        const long us = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                              std::chrono::steady_clock::now() - t0)
                                              .count());
        const std::string want = testsupport::read_file(dir.file(f.out));
        std::uniform_int_distribution<long> moment(0, us);
        for (int k = 0; k < 4; ++k) {
            testsupport::write_file(dir.file(f.out), "old output");
            const auto before = convtest::listing(d);
            const long at = moment(gen);
            testsupport::run_program_killed(f.bin, f.args, d, "", {}, at);
            const std::string now = testsupport::read_file(dir.file(f.out));
            EXPECT_TRUE(now == "old output" || now == want) << f.out << " killed at " << at;
            ASSERT_EQ(testsupport::run_program(f.bin, f.args, d).status, 0) << f.out;
            EXPECT_TRUE(testsupport::read_file(dir.file(f.out)) == want) << f.out;
            EXPECT_EQ(convtest::listing(d), before) << f.out << " killed at " << at;
        }
    }
}

// An input cut by another program while export reads its traces (SEG-Y,
// read in batches at their places): the run ends with status 1 naming the
// file, the byte it now ends at and its measured size, and the old output
// stays.
TEST(Faults, AnInputCutUnderExportIsAnError) {
    TempDir dir;
    const std::string d = dir.path().string();
    // raw.dat: 72 traces of 1240 bytes.  big.dat: 384 traces of 3240 bytes,
    // more than the 1 MB that SU export reads at a time.
    for (const auto& [name, shots, channels, samples] :
         {std::tuple{"raw.dat", "3", "24", "500"}, std::tuple{"big.dat", "8", "48", "1500"}}) {
        auto r = testsupport::run_program(
            SYNTH_BIN,
            {"--out", name, "--shots", shots, "--channels", channels, "--samples", samples}, d);
        ASSERT_EQ(r.status, 0) << r.out;
    }
    ASSERT_EQ(testsupport::read_file(dir.file("raw.dat")).size(), 72u * 1240u);
    ASSERT_EQ(testsupport::read_file(dir.file("big.dat")).size(), 384u * 3240u);
    testsupport::write_file(dir.file("out.sgy"), "old export");
    testsupport::write_file(dir.file("out.su"), "old su");
    struct Case {
        std::string in, out;
        testsupport::Fault fault;
        long long size;
    };
    // SEG-Y: at the first positioned read, 10 whole traces left.  SU (read
    // in turn through a buffer of 1 MB): once 30000 bytes of traces have been
    // taken, 10 whole traces left, found at the buffer's next filling.
    const Case cases[] = {
        {"raw.dat", "out.sgy", {"raw.dat", "pread", 0, "EIO", "", 10 * 1240}, 72 * 1240},
        {"big.dat", "out.su", {"big.dat", "read", 30000, "EIO", "", 10 * 3240}, 384 * 3240},
    };
    for (const Case& c : cases) {
        const std::string old = testsupport::read_file(dir.file(c.out));
        const std::string input = testsupport::read_file(dir.file(c.in));
        auto r = testsupport::run_program(SEISCONV_BIN, {"export", c.in, "-o", c.out}, d, "",
                                          testsupport::fault_env(c.fault));
        EXPECT_EQ(r.status, 1) << c.out << "\n" << r.out;
        EXPECT_NE(r.out.find("seisconv: " + c.in + " changed during the run: it ends at byte " +
                             std::to_string(c.fault.cut) + ", it held " + std::to_string(c.size) +
                             " bytes"),
                  std::string::npos)
            << c.out << "\n"
            << r.out;
        EXPECT_TRUE(testsupport::read_file(dir.file(c.out)) == old) << c.out;
        testsupport::write_file(dir.file(c.in), input);
    }
}

// An input cut by another program after the import's scan (SU, read trace by
// trace), while it is opened (SEG-2, read whole to find its traces) or after
// that, when its samples are read trace by trace: status 1, the file and the
// byte it now ends at named, the old output kept and nothing else left.
TEST(Faults, AnSuOrSeg2InputCutUnderImportIsAnError) {
    TempDir dir;
    const std::string d = dir.path().string();
    auto r = testsupport::run_program(
        SYNTH_BIN, {"--out", "raw.dat", "--shots", "3", "--channels", "24", "--samples", "500"}, d);
    ASSERT_EQ(r.status, 0) << r.out;
    // 72 SU traces of 240 + 4 * 500 bytes.
    ASSERT_EQ(convtest::seisconv(d, {"export", "raw.dat", "-o", "in.su"}).status, 0);
    ASSERT_EQ(testsupport::read_file(dir.file("in.su")).size(), 72u * 2240u);
    std::vector<Seg2Trace> shot;
    for (int c = 1; c <= 6; ++c) {
        Seg2Trace t;
        t.format = 2;
        t.strings = {"CHANNEL_NUMBER " + std::to_string(c), "SAMPLE_INTERVAL 0.001"};
        for (int k = 0; k < 100; ++k) t.values.push_back(c * 1000 + k);
        shot.push_back(t);
    }
    convtest::write_seg2(dir.file("1001.sg2"), false, {}, shot);
    const std::string seg2 = testsupport::read_file(dir.file("1001.sg2"));
    testsupport::write_file(dir.file("out.dat"), "old output");
    const auto before = convtest::listing(d);
    struct Case {
        std::string input;
        testsupport::Fault fault;
        std::string message;
    };
    const Case cases[] = {
        // The scan reads the format (3600 bytes), the first header and the
        // 72 headers (17280 bytes); 40000 bytes come within the conversion,
        // which then finds 10 whole traces.
        {"in.su",
         {"in.su", "read", 40000, "EIO", "", 10 * 2240},
         "seisconv: in.su: changed during the run: it ends at byte 22400, it held "
         "161280 bytes"},
        // The format is looked at (3600 bytes), then the file is cut to 100
        // bytes as the reader reads it.
        {"1001.sg2",
         {"1001.sg2", "read", 3600, "EIO", "", 100},
         "seisconv: 1001.sg2: changed during the run: it ends at byte 100, it held " +
             std::to_string(seg2.size()) + " bytes"},
    };
    for (const Case& c : cases) {
        r = testsupport::run_program(SEISCONV_BIN, {"import", c.input, "-o", "out.dat"}, d, "",
                                     testsupport::fault_env(c.fault));
        EXPECT_EQ(r.status, 1) << c.input << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.input << "\n" << r.out;
        EXPECT_EQ(testsupport::read_file(dir.file("out.dat")), "old output") << c.input;
        EXPECT_EQ(convtest::listing(d), before) << c.input;
    }
    // Cut after it was opened, at the first trace's samples, and whole: every
    // trace comes in.
    testsupport::write_file(dir.file("1001.sg2"), seg2);
    r = testsupport::run_program(SEISCONV_BIN,
                                 {"import", "1001.sg2", "--scale", "1", "-o", "out.dat"}, d, "",
                                 testsupport::fault_env({"1001.sg2", "pread", 0, "EIO", "", 100}));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("seisconv: 1001.sg2: changed during the run: it ends at byte 100, it "
                         "held " +
                         std::to_string(seg2.size()) + " bytes"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(testsupport::read_file(dir.file("out.dat")), "old output");
    EXPECT_EQ(convtest::listing(d), before);
    testsupport::write_file(dir.file("1001.sg2"), seg2);
    r = testsupport::run_program(SEISCONV_BIN,
                                 {"import", "1001.sg2", "--scale", "1", "-o", "out.dat"}, d);
    ASSERT_EQ(r.status, 0) << r.out;
    const auto t = testsupport::read_traces(dir.file("out.dat"));
    ASSERT_EQ(t.size(), 6u);
    for (size_t c = 0; c < t.size(); ++c)
        EXPECT_EQ(t[c].samples[99], static_cast<int16_t>((c + 1) * 1000 + 99)) << c;
}

// A SEG-Y input cut by another program after import's scan, while the
// second pass reads its traces at their places: the run ends with status 1
// naming the file, the byte it now ends at and the bytes it held, and the
// old output stays.  The traces are read through a window of about 1 MB, so
// the file is larger than that.  A big-endian file's headers come through
// the same positioned reads (the sample-count check at the opening, then
// the scan: the traces twice), a little-endian file's through segyio, so
// its first positioned read is the second pass's.
TEST(Faults, ASegyInputCutUnderImportIsAnError) {
    TempDir dir;
    const std::string d = dir.path().string();
    constexpr int kTraces = 4 * 96, kSamples = 1000;
    auto r = testsupport::run_program(SYNTH_BIN,
                                      {"--out", "raw.dat", "--shots", "4", "--channels", "96",
                                       "--samples", std::to_string(kSamples), "--noise", "50"},
                                      d);
    ASSERT_EQ(r.status, 0) << r.out;
    // 3600 bytes of headers, then traces of a 240-byte header and 4-byte samples.
    constexpr long long kTrace = 240 + 4 * kSamples, kData = kTraces * kTrace;
    struct Case {
        std::string endian;
        long long read_before;  // bytes of positioned reads before the second pass
    };
    for (const Case& c : {Case{"big", 2 * kData}, Case{"little", 0}}) {
        const std::string in = c.endian + ".sgy";
        r = testsupport::run_program(SEISCONV_BIN,
                                     {"export", "raw.dat", "-o", in, "--endian", c.endian}, d);
        ASSERT_EQ(r.status, 0) << r.out;
        ASSERT_EQ(fs::file_size(dir.file(in)), static_cast<uintmax_t>(3600 + kData)) << in;
        testsupport::write_file(dir.file("out.dat"), "old import");
        const std::set<std::string> before = convtest::listing(d);
        // Cut to 10 whole traces at the second pass's first positioned read.
        const long long cut_to = 3600 + 10 * kTrace;
        r = testsupport::run_program(
            SEISCONV_BIN, {"import", in, "-o", "out.dat"}, d, "",
            testsupport::fault_env({in, "pread", c.read_before, "EIO", "", cut_to}));
        EXPECT_EQ(r.status, 1) << in << "\n" << r.out;
        EXPECT_NE(r.out.find("seisconv: " + in + ": changed during the run: it ends at byte " +
                             std::to_string(cut_to) + ", it held " + std::to_string(3600 + kData) +
                             " bytes"),
                  std::string::npos)
            << in << "\n"
            << r.out;
        EXPECT_EQ(fs::file_size(dir.file(in)), static_cast<uintmax_t>(cut_to)) << in;
        EXPECT_EQ(testsupport::read_file(dir.file("out.dat")), "old import") << in;
        EXPECT_EQ(convtest::listing(d), before) << in;
    }
}
