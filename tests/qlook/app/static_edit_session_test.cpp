// Static edit sessions: a file edited in one session is edited again in a
// second one ("qlook e <file>"), both sessions' shifts end up in the file,
// and the log beside it tells every trace moved; the menus ask before the
// first write of a session.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fault/fault.h"
#include "tests/support/trace_display_support.h"

using frametest::QlookRun;
using testsupport::TempDir;
using tracetest::write_gathers;

namespace {

constexpr int kSamples = 400;

int16_t wave(int k, int i) {
    return static_cast<int16_t>((i * 29 + k * 83) % 199 - 99);
}

// Trace k's samples moved down by s: new[i] = old[i - s], zeros above.
std::vector<int16_t> shifted(int k, int s) {
    std::vector<int16_t> x(kSamples);
    for (int i = 0; i < kSamples; ++i) x[static_cast<size_t>(i)] = i >= s ? wave(k, i - s) : 0;
    return x;
}

// The log's lines, each with its session time taken off and kept apart.
struct LogLine {
    std::string time;
    std::string text;
};
std::vector<LogLine> log_lines(const std::string& path) {
    std::vector<LogLine> out;
    std::istringstream in(testsupport::read_file(path));
    const std::regex form("session (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) (.*)");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(line, m, form)) << line;
        out.push_back({m[1], m[2]});
    }
    return out;
}

}  // namespace

TEST(StaticEditSession, ASecondSessionGoesOnFromTheFirst) {
    TempDir dir;
    // CDPs 1 to 3 of 4 traces: trace k (from 0) is trace k % 4 + 1 of CDP k / 4 + 1.
    write_gathers(dir.file("cdp.dat"), 1, 3, 4, kSamples, wave);
    const std::string input = testsupport::read_file(dir.file("cdp.dat"));

    // Session 1, a new output: trace 2 marked at row 30, then at row 40
    // (one step of 10 rows): it moves 10 samples down.
    const QlookRun one = frametest::qlook(dir.path(), "F5 Right Right F1 Down F1 F3 Esc Esc",
                                          {"e", "cdp.dat", "ed.dat"});
    ASSERT_EQ(one.status, 0) << one.out;

    // Session 2 edits ed.dat itself: trace 2 again by 10, then trace 5 from
    // row 40 to row 60, 20 samples.
    const QlookRun two = frametest::qlook(
        dir.path(), "F5 Right Right F1 Down F1 F3 Right Right Right F1 Down Down F1 F3 Esc Esc",
        {"e", "ed.dat"});
    ASSERT_EQ(two.status, 0) << two.out;

    const auto in = testsupport::read_traces(dir.file("cdp.dat"));
    const auto out = testsupport::read_traces(dir.file("ed.dat"));
    ASSERT_EQ(out.size(), 12u);
    for (size_t k = 0; k < out.size(); ++k) {
        EXPECT_EQ(out[k].header, in[k].header) << k;
        const int s = k == 2 ? 20 : k == 5 ? 20 : 0;
        EXPECT_EQ(out[k].samples, shifted(static_cast<int>(k), s)) << k;
    }
    EXPECT_EQ(testsupport::read_file(dir.file("cdp.dat")), input);

    const auto log = log_lines(dir.file("ed.dat.log"));
    const std::vector<std::string> want = {
        "edits ed.dat (input cdp.dat)",
        "record 1 trace 3 file-trace 3 shift 10",
        "saved ed.dat",
        "edits ed.dat (input ed.dat)",
        "record 1 trace 3 file-trace 3 shift 10",
        "record 2 trace 2 file-trace 6 shift 20",
        "saved ed.dat",
    };
    ASSERT_EQ(log.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(log[i].text, want[i]) << i;
    // Every line of a session carries that session's time.
    for (size_t i = 1; i < 3; ++i) EXPECT_EQ(log[i].time, log[0].time);
    for (size_t i = 4; i < 7; ++i) EXPECT_EQ(log[i].time, log[3].time);

    // Only the output and its log are left beside the input.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("snap-", 0) != 0)
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"cdp.dat", "ed.dat", "ed.dat.log"}));
}

// In the menus the compare form opens an existing output without a new copy;
// the first move of the session asks first, and "0" writes nothing.
TEST(StaticEditSession, TheMenusAskBeforeTheFirstWrite) {
    TempDir dir;
    write_gathers(dir.file("cdp.dat"), 1, 3, 4, kSamples, wave);
    write_gathers(dir.file("ed.dat"), 1, 3, 4, kSamples, wave);
    const std::string keys =
        "F6 \"cdp.dat\" Enter \"ed.dat\" Enter \"1\" Esc F7 F5 Right F1 Down F1 F3 snap \"0\" F3 "
        "snap \"1\" "
        "Right F1 Down F1 F3 Esc Esc Esc";
    const QlookRun run = frametest::qlook(dir.path(), keys);
    ASSERT_EQ(run.status, 0) << run.out;
    ASSERT_EQ(run.snaps.size(), 2u);
    const std::string prompt = "Write the moves into ed.dat? YES[1],NO[0]";
    for (const auto& s : run.snaps)
        EXPECT_EQ(s.rows[24].substr(0, prompt.size()), prompt) << frametest::text(s);
    // Trace 1 moved once, after the "1"; then trace 2 without a question.
    const auto out = testsupport::read_traces(dir.file("ed.dat"));
    ASSERT_EQ(out.size(), 12u);
    for (size_t k = 0; k < out.size(); ++k)
        EXPECT_EQ(out[k].samples, shifted(static_cast<int>(k), k == 1 || k == 2 ? 10 : 0)) << k;
    const auto log = log_lines(dir.file("ed.dat.log"));
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].text, "edits ed.dat (input cdp.dat)");
    EXPECT_EQ(log[1].text, "record 1 trace 2 file-trace 2 shift 10");
    EXPECT_EQ(log[2].text, "record 1 trace 3 file-trace 3 shift 10");
    EXPECT_EQ(log[3].text, "saved ed.dat");
}

// A session stopped by a signal in its first write: the file stays as the
// earlier session left it, its copy is gone, and the log shows the session's
// moves without "saved", so that they can be redone.
TEST(StaticEditSession, AStoppedSessionLeavesTheFileAndItsMovesInTheLog) {
    TempDir dir;
    write_gathers(dir.file("cdp.dat"), 1, 3, 4, kSamples, wave);
    ASSERT_EQ(
        frametest::qlook(dir.path(), "F5 Right F1 Down F1 F3 Esc Esc", {"e", "cdp.dat", "ed.dat"})
            .status,
        0);
    const std::string first = testsupport::read_file(dir.file("ed.dat"));

    // The copy of ed.dat writes 12 traces of 240 + 800 bytes; the signal
    // comes with the first moved samples after it.
    auto env = testsupport::fault_env({".part", "write", 12 * 1040, "EIO", "TERM"});
    env.insert(env.end(), {"QLOOK_DISPLAY=headless",
                           "QLOOK_KEYS=F5 Right Right F1 Down F1 F3 Esc Esc", "QLOOK_PRINT_PNG="});
    const auto r = testsupport::run_program(QLOOK_BIN, {"e", "ed.dat"}, dir.path(), "", env);
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.out;
    EXPECT_NE(r.out.find("qlook: stopped by SIGTERM; nothing of this run is kept"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(testsupport::read_file(dir.file("ed.dat")), first);

    const auto log = log_lines(dir.file("ed.dat.log"));
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].text, "edits ed.dat (input cdp.dat)");
    EXPECT_EQ(log[1].text, "record 1 trace 2 file-trace 2 shift 10");
    EXPECT_EQ(log[2].text, "saved ed.dat");
    EXPECT_EQ(log[3].text, "edits ed.dat (input ed.dat)");
    EXPECT_EQ(log[4].text, "record 1 trace 3 file-trace 3 shift 10");

    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().filename().string().rfind("snap-", 0) != 0)
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"cdp.dat", "ed.dat", "ed.dat.log"}));
}

// The "saved" line follows the result: a signal while the edited file is
// renamed into place is held until the file stands and its line is in the
// log, and the run then says the result was kept (status 0).  A rename that
// fails writes "not saved" and leaves the earlier file.
TEST(StaticEditSession, TheSavedLineComesOnlyAfterTheResultIsInPlace) {
    TempDir dir;
    write_gathers(dir.file("cdp.dat"), 1, 3, 4, kSamples, wave);
    ASSERT_EQ(
        frametest::qlook(dir.path(), "F5 Right F1 Down F1 F3 Esc Esc", {"e", "cdp.dat", "ed.dat"})
            .status,
        0);
    const std::string first = testsupport::read_file(dir.file("ed.dat"));
    const std::vector<std::string> keys = {"QLOOK_DISPLAY=headless",
                                           "QLOOK_KEYS=F5 Right Right F1 Down F1 F3 Esc Esc",
                                           "QLOOK_PRINT_PNG="};

    auto env = testsupport::fault_env({"ed.dat", "rename", 0, "EIO", "TERM"});
    env.insert(env.end(), keys.begin(), keys.end());
    auto r = testsupport::run_program(QLOOK_BIN, {"e", "ed.dat"}, dir.path(), "", env);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("qlook: stopped by SIGTERM after its results were put in place; they are "
                         "kept"),
              std::string::npos)
        << r.out;
    const std::string second = testsupport::read_file(dir.file("ed.dat"));
    EXPECT_NE(second, first);  // trace 3 moved
    auto log = log_lines(dir.file("ed.dat.log"));
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[4].text, "record 1 trace 3 file-trace 3 shift 10");
    EXPECT_EQ(log[5].text, "saved ed.dat");

    env = testsupport::fault_env({"ed.dat", "rename", 0, "EACCES", ""});
    env.insert(env.end(), keys.begin(), keys.end());
    r = testsupport::run_program(QLOOK_BIN, {"e", "ed.dat"}, dir.path(), "", env);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(testsupport::read_file(dir.file("ed.dat")), second);
    log = log_lines(dir.file("ed.dat.log"));
    ASSERT_EQ(log.size(), 9u);
    EXPECT_EQ(log[8].text.rfind("not saved: ", 0), 0u) << log[8].text;
}

// A log that cannot be written stops the session before any move: the batch
// form fails and no output is made.
TEST(StaticEditSession, NoMoveWithoutItsLog) {
    TempDir dir;
    write_gathers(dir.file("cdp.dat"), 1, 3, 4, kSamples, wave);
    std::filesystem::create_directory(dir.file("ed.dat.log"));
    const QlookRun run =
        frametest::qlook(dir.path(), "F5 Right F1 Down F1 F3 Esc Esc", {"e", "cdp.dat", "ed.dat"});
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("\nError: The output file cannot be written.\nTry again.\n"),
              std::string::npos)
        << run.out;
    EXPECT_FALSE(std::filesystem::exists(dir.file("ed.dat")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("ed.dat.log")));
}

// "qlook e cdp.dat ed.dat" run again over its own earlier result: qlook asks
// before it starts again from the input, and ed.dat is not touched before a
// move.  Esc and a new copy without a move keep the first run's moves; "1"
// goes on from them; "2" with a move starts again from the input.
TEST(StaticEditSession, ASecondRunKeepsTheFirstRunsMovesUnlessTheUserChooses) {
    TempDir dir;
    write_gathers(dir.file("cdp.dat"), 1, 3, 4, kSamples, wave);
    const std::string input = testsupport::read_file(dir.file("cdp.dat"));
    const std::vector<std::string> args = {"e", "cdp.dat", "ed.dat"};
    // The first run moves trace 3 (k = 2) 10 samples down.
    ASSERT_EQ(frametest::qlook(dir.path(), "F5 Right Right F1 Down F1 F3 Esc Esc", args).status, 0);
    const std::string first = testsupport::read_file(dir.file("ed.dat"));
    auto expect_shifts = [&](int s2, int s5, const char* what) {
        const auto out = testsupport::read_traces(dir.file("ed.dat"));
        ASSERT_EQ(out.size(), 12u) << what;
        for (size_t k = 0; k < out.size(); ++k) {
            const int s = k == 2 ? s2 : k == 5 ? s5 : 0;
            EXPECT_EQ(out[k].samples, shifted(static_cast<int>(k), s)) << what << " trace " << k;
        }
    };
    expect_shifts(10, 0, "first run");

    // Esc at the question, then a new copy chosen but no move made.
    const QlookRun left = frametest::qlook(dir.path(), "snap Esc Esc", args);
    EXPECT_EQ(left.status, 0) << left.out;
    ASSERT_EQ(left.snaps.size(), 1u);
    const std::string text = frametest::text(left.snaps[0]);
    EXPECT_NE(text.find("The output file ed.dat is not a copy of cdp.dat: it may hold an earlier "
                        "edit."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("EDIT IT AGAIN[1], REPLACE IT BY A NEW COPY[2], LEAVE IT[Esc]??"),
              std::string::npos)
        << text;
    EXPECT_EQ(testsupport::read_file(dir.file("ed.dat")), first);
    EXPECT_EQ(frametest::qlook(dir.path(), "\"2\" Esc Esc", args).status, 0);
    EXPECT_EQ(testsupport::read_file(dir.file("ed.dat")), first);

    // "1": the same move again goes on from the first run's.
    EXPECT_EQ(
        frametest::qlook(dir.path(), "\"1\" F5 Right Right F1 Down F1 F3 Esc Esc", args).status, 0);
    expect_shifts(20, 0, "edited again");

    // "2" and a move of trace 6 (k = 5): a new copy of the input, moved.
    EXPECT_EQ(frametest::qlook(dir.path(),
                               "\"2\" F5 Right Right Right Right Right F1 Down F1 F3 Esc Esc", args)
                  .status,
              0);
    expect_shifts(0, 10, "new copy");
    EXPECT_EQ(testsupport::read_file(dir.file("cdp.dat")), input);

    // The log tells each session that moved: "2" copied the input.
    const auto log = log_lines(dir.file("ed.dat.log"));
    std::vector<std::string> texts;
    for (const auto& l : log) texts.push_back(l.text);
    const std::vector<std::string> want = {
        "edits ed.dat (input cdp.dat)", "record 1 trace 3 file-trace 3 shift 10", "saved ed.dat",
        "edits ed.dat (input cdp.dat)", "record 1 trace 3 file-trace 3 shift 10", "saved ed.dat",
        "edits ed.dat (input cdp.dat)", "record 2 trace 2 file-trace 6 shift 10", "saved ed.dat",
    };
    EXPECT_EQ(texts, want);
}

// F7 from the menus with raw data chosen (or as the first key) shows the
// file form for the edit's CDP file and output, which copies nothing: a new
// output starts as a copy of the input, and an output that holds an earlier
// edit is treated as "qlook e" treats it.  Esc at the question, or a new
// copy without a move, keep the first session's moves; "1" goes on from
// them; "2" starts again from the input; each first move asks before it
// writes into an existing output.
TEST(StaticEditSession, TheMenusFormKeepsAnEarlierEditUnlessTheUserChooses) {
    TempDir dir;
    write_gathers(dir.file("cdp.dat"), 1, 3, 4, kSamples, wave);
    testsupport::write_traces(
        dir.file("raw.dat"),
        testsupport::raw_records({1, 2}, 4, kSamples, 1000,
                                 [](int, int c, int i) { return static_cast<int16_t>(c + i); }));
    const std::string raw = "F5 \"raw.dat\" Enter \"rawout.dat\" Enter ";
    const std::string form = "F7 \"cdp.dat\" Enter \"ed.dat\" Enter ";
    const std::string question = "EDIT IT AGAIN[1], REPLACE IT BY A NEW COPY[2], LEAVE IT[Esc]??";
    const std::string move3 = "F5 Right Right F1 Down F1 F3 ";
    const std::string move6 = "F5 Right Right Right Right Right F1 Down F1 F3 ";
    struct Case {
        const char* what;
        std::string keys;
        bool asked;  // the question about the earlier edit was shown
        int s2, s5;  // the shifts of traces 3 and 6 in ed.dat afterwards
    };
    const Case cases[] = {
        // A new output: a copy of the input, moved without a question.
        {"new output", raw + form + move3 + "Esc Esc Esc", false, 10, 0},
        {"Esc at the question", raw + form + "snap Esc Esc", true, 10, 0},
        {"F7 as the first key, Esc", form + "snap Esc Esc", true, 10, 0},
        {"a new copy, no move", raw + form + "snap \"2\" Esc Esc", true, 10, 0},
        {"a new copy, the write refused", raw + form + "snap \"2\" " + move6 + "\"0\" Esc Esc Esc",
         true, 10, 0},
        {"edited again", raw + form + "snap \"1\" " + move3 + "\"1\" Esc Esc Esc", true, 20, 0},
        {"a new copy, moved", raw + form + "snap \"2\" " + move6 + "\"1\" Esc Esc Esc", true, 0,
         10},
    };
    for (const Case& c : cases) {
        const QlookRun run = frametest::qlook(dir.path(), c.keys);
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.out;
        if (c.asked) {
            ASSERT_EQ(run.snaps.size(), 1u) << c.what;
            const std::string text = frametest::text(run.snaps[0]);
            EXPECT_NE(text.find("The output file ed.dat is not a copy of cdp.dat: it may hold an "
                                "earlier edit."),
                      std::string::npos)
                << c.what << "\n"
                << text;
            EXPECT_NE(text.find(question), std::string::npos) << c.what << "\n" << text;
        }
        const auto out = testsupport::read_traces(dir.file("ed.dat"));
        ASSERT_EQ(out.size(), 12u) << c.what;
        for (size_t k = 0; k < out.size(); ++k) {
            const int s = k == 2 ? c.s2 : k == 5 ? c.s5 : 0;
            EXPECT_EQ(out[k].samples, shifted(static_cast<int>(k), s)) << c.what << " trace " << k;
        }
    }
    // The log tells the sessions that moved.
    std::vector<std::string> texts;
    for (const auto& l : log_lines(dir.file("ed.dat.log"))) texts.push_back(l.text);
    const std::vector<std::string> want = {
        "edits ed.dat (input cdp.dat)", "record 1 trace 3 file-trace 3 shift 10", "saved ed.dat",
        "edits ed.dat (input cdp.dat)", "record 1 trace 3 file-trace 3 shift 10", "saved ed.dat",
        "edits ed.dat (input cdp.dat)", "record 2 trace 2 file-trace 6 shift 10", "saved ed.dat",
    };
    EXPECT_EQ(texts, want);
}
