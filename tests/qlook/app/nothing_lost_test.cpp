// Nothing lost in qlook: every refusal of a batch form comes before any file
// is made or copied, an output that is the input under another name is
// refused, and a file that is not whole traces of one length is refused with
// its sizes.  Each case runs over an earlier output, which must stay
// byte-identical, with no other file left in the folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/fault/fault.h"
#include "tests/support/frame_support.h"

using frametest::QlookRun;
using testsupport::TempDir;

namespace {

namespace fs = std::filesystem;

// The folder's files, without the run's screen snapshots.
std::set<std::string> files_of(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) {
        const std::string n = e.path().filename().string();
        if (n.rfind("snap-", 0) != 0) names.insert(n);
    }
    return names;
}

// Word n (1-based) of the file's bytes from byte `at`, little-endian.
int word_at(const std::string& bytes, size_t at) {
    return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) |
                                static_cast<uint8_t>(bytes[at + 1]) << 8);
}

const char* const kOld = "an earlier output\n";

}  // namespace

TEST(NothingLost, RefusalsComeBeforeAnyFileIsTouched) {
    TempDir dir;
    // Raw field data: SSNs 100 and 101 of 4 channels, 500 samples at 1000 us
    // (1000 samples/s): 8 traces of 240 + 1000 = 1240 bytes, 9920 bytes.
    const auto raw = testsupport::raw_records({100, 101}, 4, 500, 1000, [](int s, int c, int i) {
        return static_cast<int16_t>(s + c * 7 + i % 13);
    });
    testsupport::write_traces(dir.file("in.dat"), raw);
    const std::string in = testsupport::read_file(dir.file("in.dat"));
    ASSERT_EQ(in.size(), 9920u);
    frametest::write_cdp_file(dir.file("cdp.dat"), {10, 10, 11, 12, 20});
    testsupport::write_file(dir.file("out.dat"), kOld);

    // A text file: word# 58 is bytes 114 and 115, "45", 0x3534 = 13620
    // samples, traces of 240 + 27240 bytes, longer than its 300 bytes.
    std::string text;
    for (int i = 0; i < 30; ++i) text += "0123456789";
    testsupport::write_file(dir.file("text.dat"), text);
    ASSERT_EQ(word_at(text, 114), 13620);

    // Word# 58 of the first trace says 190: traces of 620 bytes, 16 of them
    // in 9920 bytes, so the size does not show it; the second such trace's
    // word# 58 lies at byte 620 + 114, inside the first trace's samples.
    auto lying = raw;
    seis::word(lying[0].header, seis::kSampleCount) = 190;
    testsupport::write_traces(dir.file("liar.dat"), lying);
    const int said = word_at(testsupport::read_file(dir.file("liar.dat")), 620 + 114);
    ASSERT_NE(said, 190);

    // Seven bytes after the eighth trace.
    testsupport::write_file(dir.file("part.dat"), in + "abcdefg");

    // The input under a second name, a link to the earlier output, a folder
    // and a named pipe.
    fs::create_hard_link(dir.file("in.dat"), dir.file("same.dat"));
    fs::create_hard_link(dir.file("cdp.dat"), dir.file("cdp2.dat"));
    fs::create_symlink("out.dat", dir.file("sym.dat"));
    ASSERT_EQ(::mkfifo(dir.file("fifo.dat").c_str(), 0600), 0);

    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<std::string> f_tail = {"10", "60", "0", "100", "101"};
    auto f = [&](const std::string& input, const std::string& output) {
        std::vector<std::string> a = {"f", input, output};
        a.insert(a.end(), f_tail.begin(), f_tail.end());
        return a;
    };
    const Case cases[] = {
        {{"f", "in.dat", "out.dat", "600", "700", "0", "100", "101"},
         "\nError: Bad lowcut frequency.\nTry again.\n"},
        {{"f", "in.dat", "out.dat", "10", "60", "0", "100", "105"},
         "\nError: Bad End SSN#.\nTry again.\n"},
        {{"f", "in.dat", "out.dat", "10", "60", "0"},
         "\nError: Too few numbers on the command line.\nTry again.\n"},
        {{"d", "cdp.dat", "out.dat", "5", "1", "120", "0", "40", "10", "20"},
         "\nError: Too big or small filter length.\nTry again.\n"},
        {f("text.dat", "out.dat"),
         "\nError: text.dat is 300 bytes; its traces are 27480 bytes (13620 samples, word# 58 of "
         "its first trace): "
         "the file ends inside its first trace.\nTry again.\n"},
        {f("liar.dat", "out.dat"),
         "\nError: liar.dat is 9920 bytes; its traces are 620 bytes (190 samples, word# 58 of its "
         "first trace): "
         "trace 2 (at byte 620) says " +
             std::to_string(said) + " samples.\nTry again.\n"},
        {f("part.dat", "out.dat"),
         "\nError: part.dat is 9927 bytes; its traces are 1240 bytes (500 samples, word# 58 of its "
         "first trace): "
         "not a whole number of traces, 8 whole traces then 7 bytes from byte 9920.\nTry again.\n"},
        {{"e", "in.dat", "out.dat"},
         "\nError: Manual static edit works on CDP files only.\nTry again.\n"},
        {f("in.dat", "same.dat"),
         "\nError: The output file same.dat is the input file in.dat.\nTry again.\n"},
        {{"e", "cdp.dat", "cdp2.dat"},
         "\nError: The output file cdp2.dat is the input file cdp.dat; to go on editing it, name "
         "it "
         "alone: "
         "qlook e "
         "cdp2.dat.\nTry again.\n"},
        {f("in.dat", "sym.dat"),
         "\nError: The input file cannot be copied to sym.dat.\nTry again.\n"},
        {f("fifo.dat", "out.dat"), "\nSuch an input file is not found.\nTry again.\n"},
    };
    const std::set<std::string> before = files_of(dir);
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        const QlookRun run = frametest::qlook(dir.path(), "Esc", c.args);
        EXPECT_EQ(run.status, 1) << line << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << line << "\n" << run.out;
        EXPECT_EQ(run.out.find("Wait for copying"), std::string::npos) << line;
        EXPECT_EQ(testsupport::read_file(dir.file("out.dat")), kOld) << line;
        EXPECT_EQ(files_of(dir), before) << line;
    }
    EXPECT_TRUE(testsupport::read_file(dir.file("in.dat")) == in);
    EXPECT_TRUE(fs::is_symlink(dir.file("sym.dat")));
}

// The compare form takes any two files, the same one twice among them; the
// filter run or static edit after it must not rewrite that file, which is an
// input, nor a second file that is not whole traces.
TEST(NothingLost, MenusRefuseToProcessAFileIntoItself) {
    TempDir dir;
    frametest::write_cdp_file(dir.file("cdp.dat"), {10, 10, 11, 12, 20});
    const std::string before = testsupport::read_file(dir.file("cdp.dat"));
    const QlookRun run = frametest::qlook(
        dir.path(),
        "F6 \"cdp.dat\" Enter \"CDP.DAT\" Enter \"1\" Esc F1 F4 snap Esc F7 snap Esc Esc Esc");
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 2u);
    for (const auto& s : run.snaps)
        EXPECT_EQ(s.rows[22].substr(0, 42), "Please, Type correct file name... Do Again")
            << frametest::text(s);
    EXPECT_EQ(testsupport::read_file(dir.file("cdp.dat")), before);
    EXPECT_EQ(files_of(dir), (std::set<std::string>{"cdp.dat"}));

    // A second file that starts as the first but ends inside a trace: 5
    // traces of 340 bytes and 3 more.
    testsupport::write_file(dir.file("bad.dat"), before + "xyz");
    const QlookRun bad = frametest::qlook(
        dir.path(),
        "F6 \"cdp.dat\" Enter \"bad.dat\" Enter \"1\" Esc F1 F4 snap Esc F7 snap Esc Esc Esc");
    EXPECT_EQ(bad.status, 0) << bad.out;
    ASSERT_EQ(bad.snaps.size(), 2u);
    for (const auto& s : bad.snaps)
        EXPECT_EQ(s.rows[22].substr(0, 54),
                  "Error: bad.dat is 1703 bytes; its traces are 340 bytes")
            << frametest::text(s);
    EXPECT_EQ(testsupport::read_file(dir.file("bad.dat")), before + "xyz");
    EXPECT_EQ(files_of(dir), (std::set<std::string>{"bad.dat", "cdp.dat"}));
}

namespace {

// qlook run headless in `dir` with extra environment settings.
testsupport::RunResult qlook_with(const std::string& dir, const std::vector<std::string>& args,
                                  std::vector<std::string> env, const std::string& keys = "Esc") {
    env.insert(env.end(), {"QLOOK_DISPLAY=headless", "QLOOK_KEYS=" + keys, "QLOOK_PRINT_PNG="});
    return testsupport::run_program(QLOOK_BIN, args, dir, "", env);
}

}  // namespace

// Faults of the disk and signals in the middle of a batch run: the earlier
// output stays byte-identical, nothing is left beside it, and the run says
// why it ended.
TEST(NothingLost, FaultsAndSignalsLeaveTheEarlierOutput) {
    TempDir dir;
    // 8 traces of 500 samples, 1240 bytes each: the copy writes 9920 bytes,
    // then the filter rewrites the traces of SSNs 100 and 101 (9920 more).
    testsupport::write_traces(
        dir.file("in.dat"),
        testsupport::raw_records({100, 101}, 4, 500, 1000, [](int, int c, int i) {
            return static_cast<int16_t>((c * 31 + i * 17) % 401 - 200);
        }));
    // 5 traces of 50 samples, 340 bytes each: the copy writes 1700 bytes.
    frametest::write_cdp_file(dir.file("cdp.dat"), {10, 10, 11, 12, 20});
    const std::vector<std::string> f = {"f", "in.dat", "out.dat", "10", "60", "0", "100", "101"};
    const std::vector<std::string> d = {"d",  "cdp.dat", "out.dat", "5",  "1",
                                        "50", "0",       "40",      "10", "20"};
    const std::vector<std::string> e = {"e", "cdp.dat", "out.dat"};

    struct Case {
        const char* name;
        std::vector<std::string> args;
        testsupport::Fault fault;
        int status;
        std::string message;
        std::string keys = "Esc";
    };
    const std::string stopped = "; nothing of this run is kept\n";
    const Case cases[] = {
        {"disk full in the copy",
         f,
         {"out.dat", "write", 4000, "ENOSPC", ""},
         1,
         "\nError: The input file cannot be copied to out.dat (the copy cannot be written: No "
         "space left on "
         "device).\nTry again.\n"},
        {"input unreadable in the copy",
         f,
         {"in.dat", "read", 5000, "EIO", ""},
         1,
         "(the input cannot be read: Input/output error).\nTry again.\n"},
        // Cut by another program while the copy reads it: 4 whole traces left.
        {"input cut in the copy",
         f,
         {"in.dat", "read", 5000, "EIO", "", 4 * 1240},
         1,
         "\nError: The input file in.dat changed during the run: it ends at byte 4960, it held "
         "9920 bytes.\nTry again.\n"},
        {"write error while filtering",
         f,
         {"out.dat", "write", 9920 + 3000, "EIO", ""},
         1,
         "\nError: The output file cannot be written.\nTry again.\n"},
        {"write error in decon",
         d,
         {"out.dat", "write", 1700 + 500, "ENOSPC", ""},
         1,
         "\nError: The output file cannot be written.\nTry again.\n"},
        {"sync fails",
         f,
         {"out.dat", "fsync", 0, "EIO", ""},
         1,
         "\nError: out.dat cannot be written ("},
        {"rename fails",
         f,
         {"out.dat", "rename", 0, "EACCES", ""},
         1,
         "\nError: out.dat cannot be written ("},
        {"SIGTERM in the copy",
         f,
         {"out.dat", "write", 4000, "EIO", "TERM"},
         128 + SIGTERM,
         "qlook: stopped by SIGTERM" + stopped},
        // At the start of the third trace: a transfer that crosses the
        // point is cut short, and a short write is an error of its own.
        {"SIGINT while filtering",
         f,
         {"out.dat", "write", 9920 + 2 * 1240, "EIO", "INT"},
         128 + SIGINT,
         "qlook: stopped by SIGINT" + stopped},
        {"SIGHUP at the sync",
         f,
         {"out.dat", "fsync", 0, "EIO", "HUP"},
         128 + SIGHUP,
         "qlook: stopped by SIGHUP" + stopped},
        // The earlier output is no copy of the input: qlook asks, "2" starts
        // again from the input, and the copy is made at the first move.
        {"SIGTERM in the static edit's copy",
         e,
         {"out.dat", "write", 500, "EIO", "TERM"},
         128 + SIGTERM,
         "qlook: stopped by SIGTERM" + stopped,
         "\"2\" F5 Right Right F1 Down F1 F3 Esc Esc"},
    };
    const std::string input = testsupport::read_file(dir.file("in.dat"));
    const std::set<std::string> before = [&] {
        testsupport::write_file(dir.file("out.dat"), kOld);
        return files_of(dir);
    }();
    for (const Case& c : cases) {
        const auto r = qlook_with(dir.path(), c.args, testsupport::fault_env(c.fault), c.keys);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.name << "\n" << r.out;
        EXPECT_EQ(testsupport::read_file(dir.file("out.dat")), kOld) << c.name;
        EXPECT_EQ(files_of(dir), before) << c.name;
        testsupport::write_file(dir.file("in.dat"), input);  // a cut input made whole again
    }
    // Without a fault the same run replaces the output with the filtered copy.
    const auto ok = qlook_with(dir.path(), f, {});
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_EQ(fs::file_size(dir.file("out.dat")), 9920u);
    EXPECT_EQ(files_of(dir), before);
}

// The copy the file form makes (F5) of an input that another program cuts
// under it: the form says so, naming the file and the byte it now ends at,
// and the earlier output stays whole.  Without the cut the copy replaces it.
TEST(NothingLost, TheFormsCopyOfACutInputIsAnError) {
    TempDir dir;
    // 8 traces of 1240 bytes; the copy reads the input 64 KB at a time, and
    // the form has read less than 5000 bytes of it (headers and sample
    // counts) before: the cut comes at the copy's first read.
    testsupport::write_traces(
        dir.file("in.dat"),
        testsupport::raw_records({100, 101}, 4, 500, 1000, [](int, int c, int i) {
            return static_cast<int16_t>((c * 31 + i * 17) % 401 - 200);
        }));
    const std::string input = testsupport::read_file(dir.file("in.dat"));
    testsupport::write_file(dir.file("out.dat"), kOld);
    const std::set<std::string> before = files_of(dir);
    const std::string keys = "F5 \"in.dat\" Enter \"out.dat\" Enter snap Esc Esc";
    auto env = testsupport::fault_env({"in.dat", "read", 5000, "EIO", "", 4 * 1240});
    env.insert(env.end(), {"QLOOK_DISPLAY=headless", "QLOOK_KEYS=" + keys, "QLOOK_SNAPSHOT=snap",
                           "QLOOK_PRINT_PNG="});
    const auto r = testsupport::run_program(QLOOK_BIN, {}, dir.path(), "", env);
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string snap = testsupport::read_file(dir.file("snap-01.txt"));
    EXPECT_NE(snap.find("Error: in.dat changed during the run: it ends at byte 4960, it held 9920 "
                        "bytes."),
              std::string::npos)
        << snap;
    EXPECT_EQ(testsupport::read_file(dir.file("out.dat")), kOld);
    EXPECT_EQ(files_of(dir), before);

    testsupport::write_file(dir.file("in.dat"), input);
    const QlookRun ok = frametest::qlook(dir.path(), keys);
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_TRUE(testsupport::read_file(dir.file("out.dat")) == input);
}

// A named pipe typed into the file forms is refused at once, as a file that
// does not exist, instead of waiting for a writer.
TEST(NothingLost, MenusRefuseAPipeAtOnce) {
    TempDir dir;
    frametest::write_cdp_file(dir.file("cdp.dat"), {10, 10, 11, 12, 20});
    ASSERT_EQ(::mkfifo(dir.file("fifo.dat").c_str(), 0600), 0);
    const QlookRun run = frametest::qlook(dir.path(),
                                          "F5 \"fifo.dat\" Enter \"out.dat\" Enter snap Esc F6 "
                                          "\"fifo.dat\" Enter \"cdp.dat\" Enter snap Esc Esc");
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 2u);
    for (const auto& s : run.snaps)
        EXPECT_EQ(s.rows[22].substr(0, 30), "Error: fifo.dat does not exist") << frametest::text(s);
    EXPECT_EQ(files_of(dir), (std::set<std::string>{"cdp.dat", "fifo.dat"}));
}

// The commit of a batch run is one step: a signal at its rename is held
// until the output stands, then the run says it was kept, with status 0.
// And one sync of the output and one of its folder, no more.
TEST(NothingLost, ASignalAtTheCommitKeepsTheResultAndEachFileIsSyncedOnce) {
    TempDir dir;
    testsupport::write_traces(
        dir.file("in.dat"),
        testsupport::raw_records({100, 101}, 4, 500, 1000, [](int, int c, int i) {
            return static_cast<int16_t>((c * 31 + i * 17) % 401 - 200);
        }));
    const std::vector<std::string> f = {"f", "in.dat", "out.dat", "10", "60", "0", "100", "101"};
    ASSERT_EQ(qlook_with(dir.path(), f, {}).status, 0);
    const std::string want = testsupport::read_file(dir.file("out.dat"));
    testsupport::write_file(dir.file("out.dat"), "an earlier output");
    const auto r =
        qlook_with(dir.path(), f, testsupport::fault_env({"out.dat", "rename", 0, "EIO", "TERM"}));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("qlook: stopped by SIGTERM after its results were put in place; they are "
                         "kept"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(testsupport::read_file(dir.file("out.dat")) == want);
    EXPECT_EQ(files_of(dir), (std::set<std::string>{"in.dat", "out.dat"}));

    const std::string log = dir.file("syncs.log");
    ASSERT_EQ(qlook_with(dir.path(), f, testsupport::sync_log_env(log)).status, 0);
    const std::string syncs = testsupport::read_file(log);
    EXPECT_EQ(testsupport::count_of(syncs, "\n"), 2) << syncs;
    EXPECT_EQ(testsupport::count_of(syncs, "fsync " + dir.path().string() + "\n"), 1) << syncs;
}

// SIGKILL at random (seeded) moments of qlook f, d and e: the earlier output
// byte for byte or the whole new one, and nothing else once the next run in
// the folder has started.
TEST(NothingLost, AKillAtAnyMomentLeavesTheOldOutputAndNothingElse) {
    TempDir dir;
    testsupport::write_traces(
        dir.file("in.dat"),
        testsupport::raw_records({100, 101}, 4, 500, 1000, [](int, int c, int i) {
            return static_cast<int16_t>((c * 31 + i * 17) % 401 - 200);
        }));
    frametest::write_cdp_file(dir.file("cdp.dat"), {10, 10, 11, 12, 20});
    const std::vector<std::vector<std::string>> forms = {
        {"f", "in.dat", "out.dat", "10", "60", "0", "100", "101"},
        {"d", "cdp.dat", "out.dat", "5", "1", "50", "0", "40", "10", "20"},
        {"e", "cdp.dat", "out.dat"}};
    std::mt19937 gen(30);
    for (const auto& form : forms) {
        fs::remove(dir.file("out.dat"));
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_EQ(qlook_with(dir.path(), form, {}).status, 0) << form[0];
        const long us = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                              std::chrono::steady_clock::now() - t0)
                                              .count());
        const std::string want = testsupport::read_file(dir.file("out.dat"));
        std::uniform_int_distribution<long> moment(0, us);
        // The static edit asks before it replaces an earlier, different
        // edit (and Esc keeps it), so it starts from no output here.
        const bool edit = form[0] == "e";
        const std::string old = edit ? "" : kOld;
        for (int k = 0; k < 4; ++k) {
            if (edit)
                fs::remove(dir.file("out.dat"));
            else
                testsupport::write_file(dir.file("out.dat"), kOld);
            const long at = moment(gen);
            std::vector<std::string> env = {"QLOOK_DISPLAY=headless", "QLOOK_KEYS=Esc",
                                            "QLOOK_PRINT_PNG="};
            testsupport::run_program_killed(QLOOK_BIN, form, dir.path(), "", env, at);
            const std::string now =
                fs::exists(dir.file("out.dat")) ? testsupport::read_file(dir.file("out.dat")) : "";
            EXPECT_TRUE(now == old || now == want) << form[0] << " killed at " << at;
            // The next run in the folder.
            ASSERT_EQ(qlook_with(dir.path(), form, {}).status, 0) << form[0];
            EXPECT_TRUE(testsupport::read_file(dir.file("out.dat")) == want) << form[0];
            std::set<std::string> names = files_of(dir);
            names.erase("out.dat.log");  // e's log of sessions
            EXPECT_EQ(names, (std::set<std::string>{"cdp.dat", "in.dat", "out.dat"}))
                << form[0] << " killed at " << at;
        }
    }
}
