// The batch command line: the operation letter, the numbers, the checks of
// each form, and whole batch runs on the headless display.
#include "qlook/app/batch.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/frame_support.h"

using namespace qlook;
using frametest::QlookRun;
using testsupport::TempDir;

// Checks the batch command line at three levels: parsing of the letter and the numbers, the range
// checks of each form called directly with hand-built parameters, and complete headless runs of
// the program. The check functions answer null for acceptable numbers and an exact message
// otherwise, so their tables pair a number list with that answer. The run tests write small trace
// files to a temporary folder, start the program there and compare its exit status, output and
// final screen. The refused runs share one folder, so the checks after their loop can show that no
// output was left behind.
TEST(BatchLine, LetterAndNumbers) {
    EXPECT_EQ(batch_letter("f"), 'F');
    EXPECT_EQ(batch_letter("Spectrum"), 'S');
    EXPECT_EQ(batch_letter("x"), 'X');
    EXPECT_EQ(batch_letter("z"), 0);
    EXPECT_EQ(batch_letter(""), 0);

    std::string message;
    // Both ends of the int16_t range must pass, as must an explicit plus sign; 40000 in the list
    // below is the overflow case.
    auto p = batch_numbers({"10", "-5", "+7", "32767", "-32768"}, message);
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, (std::vector<int16_t>{10, -5, 7, 32767, -32768}));
    // The lists fail for different reasons: trailing letters, no digits, overflow, empty text, too
    // many entries. The list of ten must stay last, because the message it leaves is compared
    // after the loop.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"12abc"},
          {"x"},
          {"40000"},
          {""},
          {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}}) {
        // Without this, text left by the previous list would satisfy the check that a message was
        // given.
        message.clear();
        EXPECT_FALSE(batch_numbers(bad, message)) << bad[0];
        EXPECT_FALSE(message.empty());
    }
    EXPECT_EQ(message, "\nError: Too many numbers on the command line.\nTry again.\n");
    // The exact comparison that follows also shows that the new message replaces the one already
    // in the string instead of being added to it.
    batch_numbers({"2x"}, message);
    EXPECT_EQ(message, "\nError: 2x is not a valid number.\nTry again.\n");
}

namespace {

// Takes plain ints so that the tables need no casts. The values are narrowed to int16_t, so a
// table entry must fit that range to arrive unchanged.
AnalysisParams params_of(int type, int rate, int samples) {
    AnalysisParams p;
    p.data_type = static_cast<int16_t>(type);
    p.sample_rate = static_cast<int16_t>(rate);
    p.sample_count = static_cast<int16_t>(samples);
    return p;
}

// The SSN bounds apply to data type 0; the CDP and RECORD forms, types 1 to 3, are held against
// the record bounds.
FileRanges ranges_of(int first_ssn, int last_ssn, int first_record, int last_record,
                     int per_record = 24) {
    FileRanges r;
    r.file_first_ssn = static_cast<int16_t>(first_ssn);
    r.file_last_ssn = static_cast<int16_t>(last_ssn);
    r.file_first_record = static_cast<int16_t>(first_record);
    r.file_last_record = static_cast<int16_t>(last_record);
    r.traces_per_record = static_cast<int16_t>(per_record);
    return r;
}

// EXPECT_STREQ treats two null pointers as equal and null as different from any string, even an
// empty one. A row marked ok therefore passes only if the check returns null.
const char* ok = nullptr;

}  // namespace

TEST(BatchChecks, Filtering) {
    // The SSN and record ranges do not overlap, so a check that used the wrong pair for a data
    // type would refuse the good rows.
    const FileRanges r = ranges_of(10, 20, 100, 200);
    struct Case {
        int type;
        std::vector<int16_t> p;
        const char* want;
    };
    // The numbers are low cut, high cut, notch, start and end. At 1000 samples/s the high cut may
    // reach 500, and 501 is refused; a low cut equal to the high cut still passes below half the
    // rate or not at all, as {500, 500} shows.
    const Case cases[] = {
        {0, {10, 60, 0, 10, 20}, ok},
        {0, {0, 500, 1, 12, 12}, ok},  // HC may be half the rate
        {0, {-1, 60, 0, 10, 20}, "\nError: Bad lowcut frequency.\nTry again.\n"},
        {0, {500, 500, 0, 10, 20}, "\nError: Bad lowcut frequency.\nTry again.\n"},
        {0, {60, 50, 0, 10, 20}, "\nError: Bad Highcut frequency.\nTry again.\n"},
        {0, {10, 501, 0, 10, 20}, "\nError: Bad Highcut frequency.\nTry again.\n"},
        {0, {10, 60, 2, 10, 20}, "\nError: Bad Notch parameter.\nTry again.\n"},
        {0, {10, 60, 0, 9, 20}, "\nError: Bad Starting SSN#.\nTry again.\n"},
        {1, {10, 60, 0, 201, 201}, "\nError: Bad Starting CDP#.\nTry again.\n"},
        {2, {10, 60, 0, 99, 150}, "\nError: Bad Starting CDP#.\nTry again.\n"},
        {3, {10, 60, 0, 99, 150}, "\nError: Bad Starting RECORD#.\nTry again.\n"},
        {0, {10, 60, 0, 15, 14}, "\nError: Bad End SSN#.\nTry again.\n"},
        {1, {10, 60, 0, 150, 201}, "\nError: Bad End CDP#.\nTry again.\n"},
        {3, {10, 60, 0, 150, 201}, "\nError: Bad End RECORD#.\nTry again.\n"},
        {3, {10, 60, 0, 100, 200}, ok},
    };
    for (const Case& c : cases) {
        // The table's type picks the range and the wording: start 99 is a bad CDP# for type 2 and
        // a bad RECORD# for type 3.
        const char* got = check_filter(c.p, params_of(c.type, 1000, 500), r);
        EXPECT_STREQ(got, c.want) << "type " << c.type << " LC " << c.p[0] << " START " << c.p[3];
    }
}

TEST(BatchChecks, SpectrumDeconAndResponse) {
    // With 24 traces per record, trace 25 is the first number too high and trace 0 the first too
    // low.
    const FileRanges r = ranges_of(10, 20, 100, 200, 24);
    // 500 samples at 1000 samples/s: 500 ms.
    struct Case {
        int type;
        std::vector<int16_t> p;
        const char* want;
    };
    // The numbers are SSN, CDP or RECORD, then trace, start and end in ms. The start must lie
    // before the end of the 500 ms trace, so 499 to 500 passes while 500 to 500 fails on its
    // start; an end of 501 is past the trace.
    const Case spectrum[] = {
        {0, {12, 3, 0, 400}, ok},
        {0, {21, 3, 0, 400}, "\nError: Bad SSN#.\nTry again.\n"},
        {1, {99, 1, 0, 400}, "\nError: Bad CDP#.\nTry again.\n"},
        {3, {201, 1, 0, 400}, "\nError: Bad RECORD#.\nTry again.\n"},
        {0, {12, 25, 0, 400}, "\nError: Bad trace#.\nTry again.\n"},
        {0, {12, 0, 0, 400}, "\nError: Bad trace#.\nTry again.\n"},
        {1, {150, 99, 0, 400}, ok},  // the trace number counts for field data only
        {0, {12, 3, 500, 500}, "\nError: Bad starting time.\nTry again.\n"},
        {0, {12, 3, -1, 400}, "\nError: Bad starting time.\nTry again.\n"},
        {0, {12, 3, 100, 99}, "\nError: Bad ending time.\nTry again.\n"},
        {0, {12, 3, 100, 501}, "\nError: Bad ending time.\nTry again.\n"},
        {0, {12, 3, 499, 500}, ok},
    };
    for (const Case& c : spectrum)
        EXPECT_STREQ(check_spectrum(c.p, params_of(c.type, 1000, 500), r), c.want)
            << c.p[0] << " " << c.p[2];

    // The numbers are whitening in percent, prediction length, filter length, start and end time,
    // then first and last SSN or CDP. Filter lengths 10 and 100 are both accepted, so 9 is refused
    // as the nearest value below the range.
    const Case decon[] = {
        {1,
         {5, 1, 120, 0, 500, 150, 160},
         "\nError: Too big or small filter length.\nTry again.\n"},
        {1, {5, 1, 9, 0, 500, 150, 160}, "\nError: Too big or small filter length.\nTry again.\n"},
        {1, {5, 1, 10, 0, 500, 150, 160}, ok},
        {1, {5, 1, 100, 0, 500, 150, 160}, ok},
        {1,
         {11, 1, 50, 0, 500, 150, 160},
         "\nError: Too big or invalid whitening(%).\nTry again.\n"},
        {1,
         {5, 32, 50, 0, 500, 150, 160},
         "\nError: Too big or invalid prediction length\n Tray again.\n"},
        {1, {5, 1, 50, 0, 500, 150, 201}, "\nError: Bad End CDP#.\nTry again.\n"},
        {0, {5, 1, 50, 0, 500, 5, 12}, "\nError: Bad Starting SSN#.\nTry again.\n"},
    };
    for (const Case& c : decon)
        EXPECT_STREQ(check_decon(c.p, params_of(c.type, 1000, 500), r), c.want)
            << c.p[0] << " " << c.p[2];

    // This form reads no file, so its sample rate is the first number and no ranges are passed.
    // Low cut, high cut, notch and filter length follow. High cut 500 passes at rate 1000, being
    // half of it, and 501 does not.
    const std::pair<std::vector<int16_t>, const char*> response[] = {
        {{1000, 10, 500, 0, 31}, ok},
        {{1000, 500, 500, 0, 31}, "\nError: Bad lowcut frequency.\nTry again.\n"},
        {{-1, 0, 0, 0, 31}, "\nError: Bad sample rate.\nTry again.\n"},
        {{1000, 10, 501, 0, 31}, "\nError: Bad Highcut frequency.\nTry again.\n"},
        {{1000, 10, 60, 3, 31}, "\nError: Bad Notch parameter.\nTry again.\n"},
        {{1000, 10, 60, 1, 101}, "\nError: Bad filter length.\nTry again.\n"},
        {{1000, 10, 60, 1, -1}, "\nError: Bad filter length.\nTry again.\n"},
    };
    for (const auto& [p, want] : response)
        EXPECT_STREQ(check_response(p), want) << p[1] << " " << p[2];
}

namespace {

// The text a batch run left on the screen, rows joined.
std::string screen_text(const QlookRun& run) {
    // The line break after each row keeps a search from matching text that runs from one row into
    // the next.
    std::string all;
    for (const auto& r : run.exit.rows) all += r + "\n";
    return all;
}

}  // namespace

TEST(BatchRun, MessagesAndStatus) {
    TempDir dir;
    // Raw field data: SSNs 100 and 101 of 4 channels, 500 samples at 1000 us.
    auto raw = testsupport::raw_records({100, 101}, 4, 500, 1000, [](int, int c, int i) {
        return static_cast<int16_t>(c * 100 + i % 7);
    });
    testsupport::write_traces(dir.file("in.dat"), raw);
    // The CDPs span 10 to 20, so the deconvolution rows asking for 10 to 20 pass the range check
    // and are refused for their filter length or end time instead.
    frametest::write_cdp_file(dir.file("cdp.dat"), {10, 10, 11, 12, 20});
    // Kept to compare after the loop, since one case names the input again as IN.DAT and must not
    // lead to it being overwritten.
    const std::string in = testsupport::read_file(dir.file("in.dat"));
    // SSN 101 missing: SSN 102 is looked for where the first header says it
    // lies (the fourth record), and SSN 103 is found there.
    testsupport::write_traces(
        dir.file("gap.dat"),
        testsupport::raw_records({100, 102, 103}, 4, 500, 1000,
                                 [](int, int c, int) { return static_cast<int16_t>(c); }));
    // Serves as an output name that cannot be written as a file; it must still be empty after the
    // runs.
    std::filesystem::create_directory(dir.file("sub"));

    struct Case {
        std::vector<std::string> args;
        const char* message;  // on the screen and on standard error
        int status;
    };
    // The rows go from a bad letter through files and numbers to selections that pass the range
    // check but find no trace. In in.dat, SSN 102 is one past the last, 101, so it is refused both
    // as a single SSN and as the end of a range.
    const Case cases[] = {
        {{"z", "a.dat"}, "\nInvalid function command.\nTry again.\n", 1},
        {{"s", "nope.dat", "100"}, "\nSuch an input file is not found.\nTry again.\n", 1},
        {{"s", "in.dat", "100", "3", "0", "501"}, "\nError: Bad ending time.\nTry again.\n", 1},
        {{"S", "in.dat", "102", "3", "0", "400"}, "\nError: Bad SSN#.\nTry again.\n", 1},
        {{"d", "cdp.dat", "out.dat", "5", "1", "120", "0", "500", "10", "20"},
         "\nError: Too big or small filter length.\nTry again.\n",
         1},
        {{"d", "cdp.dat", "out.dat", "5", "1", "100", "0", "51", "10", "20"},
         "\nError: Bad ending time.\nTry again.\n",
         1},
        {{"x", "1000", "10", "500", "0", "101"}, "\nError: Bad filter length.\nTry again.\n", 1},
        {{"x", "1000", "500", "500", "0", "31"}, "\nError: Bad lowcut frequency.\nTry again.\n", 1},
        {{"f", "in.dat", "out.dat", "10", "6o", "0", "100", "101"},
         "\nError: 6o is not a valid number.\nTry again.\n",
         1},
        {{"f", "in.dat", "out.dat", "10", "60", "0"},
         "\nError: Too few numbers on the command line.\nTry again.\n",
         1},
        {{"f", "in.dat", "out.dat", "10", "60", "0", "100", "102"},
         "\nError: Bad End SSN#.\nTry again.\n",
         1},
        {{"c", "in.dat", "missing.dat", "100"},
         "\nSuch an output file is not found.\nTry again.\n",
         1},
        {{"f", "in.dat", "IN.DAT", "10", "60", "0", "100", "101"},
         "\nError: The output file IN.DAT is the input file in.dat.\nTry again.\n",
         1},
        {{"f", "in.dat", "sub", "10", "60", "0", "100", "101"},
         "\nError: The input file cannot be copied to sub.\nTry again.\n",
         1},
        {{"f", "gap.dat", "gapout.dat", "10", "60", "0", "102", "102"},
         "\nError: No trace of the selection is in the file.\nTry again.\n",
         1},
        {{"d", "gap.dat", "gapout.dat", "5", "1", "50", "0", "400", "102", "102"},
         "\nError: No trace of the selection is in the file.\nTry again.\n",
         1},
        {{"s", "gap.dat", "103", "1", "0", "400"},
         "\nError: the trace cannot be read.\nTry again.\n",
         1},
    };
    // The runs share the folder and its files, so a case that wrote an output could affect later
    // ones and would fail the existence checks at the end.
    for (const Case& c : cases) {
        const QlookRun run = frametest::qlook(dir.path(), "Esc", c.args);
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        EXPECT_EQ(run.status, c.status) << line;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << line << "\n" << run.out;
        // The screen shows the message's lines, then the end line.
        const std::string screen = screen_text(run);
        // Each message starts with a line break, which the + 1 skips. Cutting at the next break
        // turns "\nError: Bad SSN#.\nTry again.\n" into "Error: Bad SSN#.", which fits on one
        // screen row.
        std::string first_line(c.message + 1);
        first_line = first_line.substr(0, first_line.find('\n'));
        EXPECT_NE(screen.find(first_line), std::string::npos) << line << "\n" << screen;
        EXPECT_NE(screen.find("END OF QLOOK"), std::string::npos) << line;
        // Row 24 is the bottom of the 25-row screen. The walk goes up over empty rows and stops at
        // row 0, so the index stays valid even on a blank screen.
        size_t last = 24;
        while (last > 0 && run.exit.rows[last].empty()) --last;
        // Full equality, unlike the search above, demands that the end line stands alone in its
        // row with nothing below it.
        EXPECT_EQ(run.exit.rows[last], "END OF QLOOK") << line << "\n" << screen;
    }
    EXPECT_TRUE(testsupport::read_file(dir.file("in.dat")) == in);
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("sub")));
    // A map full after 1000 records: the range must lie in it.
    std::vector<int> cdps;
    // Two CDPs more than the map holds, so that 1001 exists in the file but not in the map.
    for (int i = 1; i <= 1002; ++i) cdps.push_back(i);
    frametest::write_cdp_file(dir.file("big.dat"), cdps, 1);
    // Start 999 is inside the map's 1000 records and end 1001 outside, so the refusal must name
    // the end.
    const QlookRun big = frametest::qlook(
        dir.path(), "Esc", {"f", "big.dat", "big2.dat", "10", "60", "0", "999", "1001"});
    EXPECT_EQ(big.status, 1);
    EXPECT_NE(big.out.find("\nError: Bad End CDP#.\nTry again.\n"), std::string::npos) << big.out;
    // Every run above was refused or failed: none left an output behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.dat")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("gapout.dat")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("big2.dat")));
}

TEST(BatchRun, APrintThatDoesNotGoOutFailsTheRun) {
    TempDir dir;
    // The first name is a file in the run's own folder and can be created; the second lies under
    // folders that do not exist, so opening it fails.
    for (const std::string printer : {"prn.out", "no/such/folder/prn"}) {
        // env sets the variables ahead of the program name, which gives qlook its printer path.
        // The final 1 asks for a print of the response without a key press.
        const auto r =
            testsupport::run_program("/usr/bin/env",
                                     {"QLOOK_DISPLAY=headless", "QLOOK_KEYS=Esc",
                                      "QLOOK_PRINT_PNG=", "QLOOK_PRINTER=" + printer, QLOOK_BIN,
                                      "x", "500", "10", "100", "0", "31", "1"},
                                     dir.path().string());
        // One flag drives both expectations: a print that goes out gives status 0 and no error
        // text, a failed one gives status 1 and the text.
        const bool out = printer == "prn.out";
        EXPECT_EQ(r.status, out ? 0 : 1) << printer << r.out;
        EXPECT_EQ(r.out.find("Error: The screen cannot be printed") == std::string::npos, out)
            << r.out;
    }
    // Status 0 alone would not prove that anything was printed. file_size throws if the file is
    // missing, which also fails the test.
    EXPECT_GT(std::filesystem::file_size(dir.file("prn.out")), 0u);
}
