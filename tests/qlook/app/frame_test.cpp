// The interactive frame on the headless display: start-up, main menu, help,
// file forms with their scratch copies, and the filter parameter screen.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/frame_support.h"

using namespace frametest;
using testsupport::read_file;
using testsupport::TempDir;
using testsupport::write_file;

namespace {

// Columns count from 0, so pad(18, s) starts s in column 18, as the screen rows do.
std::string pad(int col, const std::string& s) {
    return std::string(static_cast<size_t>(col), ' ') + s;
}

// A label at column 18 and a field at column 45.
std::string field_row(const std::string& label, const std::string& value) {
    std::string row = pad(18, label);
    // resize() fills with blanks up to column 45. It would cut a longer row, so a label may have
    // at most 27 characters; "OUTPUT DATA FILE: " has 18 and gets 9 blanks.
    row.resize(45, ' ');
    return row + value;
}

// Compares whole files by content; both are read into memory.
bool same_bytes(const std::string& a, const std::string& b) {
    return read_file(a) == read_file(b);
}

// The full-width line of the menus. Its character takes three bytes in UTF-8, so a string of 80
// repeated chars cannot express it and a loop appends it instead.
const std::string kRule = [] {
    std::string r;
    for (int i = 0; i < 80; ++i) r += "\u2500";
    return r;
}();

}  // namespace

TEST(Frame, MainMenuInBothBuilds) {
    // Both programs must show the same menu, so one list of rows serves for the two. Each gets a
    // fresh folder with no data files in it.
    for (const std::string bin : {QLOOK_BIN, QLOOK_CGA_BIN}) {
        TempDir dir;
        const QlookRun run = qlook(dir.path(), "snap Esc", {}, bin);
        EXPECT_EQ(run.status, 0) << run.out;
        ASSERT_EQ(run.snaps.size(), 1u) << bin;
        const Screen& s = run.snaps[0];
        EXPECT_EQ(s.rows[0], pad(41, "Enhanced Data Processing  QLOOK V1.2"));
        // The second banner line is checked for its position and for having some text, not for its
        // wording.
        EXPECT_EQ(s.rows[1].substr(0, 41), std::string(41, ' '));
        EXPECT_GT(s.rows[1].size(), 41u);  // the second banner line
        EXPECT_EQ(s.rows[5], pad(18, "M A I N    M E N U"));
        const char* lines[] = {"F1 :   FILTERING",
                               "F2 :   SPECTRUM ANALYSIS",
                               "F3 :   DECON",
                               "F4 :   FILTER CHARACTERISTICS",
                               "F5 :   CHANGE FILES",
                               "F6 :   COMPARE DATA FILES",
                               "F7 :   MANUAL STATIC EDIT",
                               "       (CDP FILE ONLY)",
                               "F8 :   VELOCITY ANALYSIS",
                               "       (CDP FILE ONLY)",
                               "Esc:   EXIT",
                               "ALT-H: HELP"};
        // The twelve entries fill rows 7 to 18 without gaps. Exact equality also proves that
        // nothing stands to the right of them.
        for (int i = 0; i < 12; ++i) EXPECT_EQ(s.rows[7 + i], pad(18, lines[i])) << i;
        EXPECT_EQ(s.rows[23], kRule);
        EXPECT_EQ(s.rows[24], "COMMAND: ?");
        EXPECT_EQ(run.exit.rows[2], "END OF QLOOK");
    }
}

TEST(Frame, MissingHelpFileEndsTheProgram) {
    TempDir dir;
    // A copy of the program with no help file beside it or in the folder.
    std::filesystem::create_directory(dir.path() / "bin");
    // The copy sits alone in a folder of its own, which takes away a help file that may lie beside
    // the built program.
    const auto bin = dir.path() / "bin" / "qlook";
    std::filesystem::copy_file(QLOOK_BIN, bin);
    const QlookRun run = qlook(dir.path(), "Esc", {}, bin.string());
    // The program must end by itself with status 1 before it reaches the menu.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.exit.rows[2], "Error : QLOOK.HLP  is not found in the current directory.")
        << text(run.exit);
    EXPECT_EQ(run.exit.rows[4], "Correct errors and then try again.");
    EXPECT_EQ(run.exit.rows[6], "END OF QLOOK");
    // The message must also reach the text output, so that it can be read where no screen is
    // shown.
    EXPECT_NE(run.out.find("QLOOK.HLP is not found"), std::string::npos) << run.out;

    // The help file in the current folder is enough.
    write_file(dir.file("qlook.hlp"), "help\r\n");
    // The help file was written in lower case while the message names it in capitals, so this run
    // also shows that the case of the name does not matter.
    const QlookRun ok = qlook(dir.path(), "snap Esc", {}, bin.string());
    EXPECT_EQ(ok.status, 0);
    ASSERT_EQ(ok.snaps.size(), 1u);
    EXPECT_EQ(ok.snaps[0].rows[24], "COMMAND: ?");
}

TEST(Frame, MainHelpAndBatchForms) {
    TempDir dir;
    write_acquisition(dir.file("SAMPLE.DAT"), 500);
    // A-h is Alt-H. The space bar turns to the batch page, and x, which has no meaning of its own
    // there, tests the way back to the main menu.
    const QlookRun run = qlook(dir.path(), "A-h snap Space snap x snap Esc");
    ASSERT_EQ(run.snaps.size(), 3u);
    const Screen& h = run.snaps[0];
    EXPECT_EQ(h.rows[4], pad(10, "F1: Go to Filtering Menu"));
    EXPECT_EQ(h.rows[6], pad(10, "F2: Go to Spectrum Analysis Menu"));
    EXPECT_EQ(h.rows[8], pad(10, "F3: Go to Decon Menu"));
    EXPECT_EQ(h.rows[10], pad(10, "F4: Analyze the characteristics of the filter specified."));
    EXPECT_EQ(h.rows[12], pad(10, "F5: Change the input/output file name."));
    EXPECT_EQ(h.rows[14], pad(10, "F6: Compare the input file with the ouput file on the screen."));
    EXPECT_EQ(h.rows[16], pad(10, "F8: Pick stacking velocities of a CDP file (VELF cards)."));
    EXPECT_EQ(h.rows[23], pad(10, "Hit a space bar for  Batch mode commands."));
    EXPECT_EQ(h.rows[24], pad(10, "    other any key to go back."));

    // The 25 entries are the 25 rows of the screen, so blank rows are checked too. The alpha is
    // written as an escape that becomes its UTF-8 bytes.
    const std::vector<std::string> page = {
        "(1) Filtering",
        "   qlook f <input file> <output file> <LC> <HC> <NOTCH> <START#> <END#>",
        "   where LC: Low cut frequency, HC: High cut frequency, NOTCH: in[1], out[0]",
        "         START#: Starting SSN# (or CDP#), END# : Ending SSN#(or CDP#)",
        "",
        "(2) Spectrum Analysis",
        "   qlook s <input file> [<output file>] <SSN# or CDP#> <Start time> <End time>",
        "",
        "(3) Deconvolution",
        "   qlook d <input file> <output file> <WHITEN(%)> <\u03b1> <L> <START#> <END#>",
        "   where \u03b1: Prediction length(2nd zero-crossing[0], Spike[1]), L: Filter length",
        "         START#: Starting SSN# (or CDP#), END# : Ending SSN#(or CDP#)",
        "",
        "(4) Filter Characteristics",
        "   qlook x <FS> <LC> <HC> <NOTCH> <L>",
        "   where FS: Sampling frequency, LC: Low cut frequency, HC: High cut frequency",
        "         NOTCH: in[1], out[0],   L: Filter length",
        "",
        "(5) Manual Static Edit",
        "   qlook e <input file> <output file>",
        "",
        "(6) Compare data",
        "   qlook c <input file> <output file>",
        "",
        pad(10, "Hit any key to go back.")};
    for (size_t i = 0; i < page.size(); ++i) EXPECT_EQ(run.snaps[1].rows[i], page[i]) << i;
    EXPECT_EQ(run.snaps[2].rows[24], "COMMAND: ?");  // any key goes back
}

TEST(Frame, SingleFileFormCopiesAndMapsACdpFile) {
    TempDir dir;
    // Six traces in three CDPs; the map built from them must give the range 101 to 103 shown
    // further down.
    write_cdp_file(dir.file("in.dat"), {101, 101, 102, 102, 102, 103});
    // No files chosen: F1 opens the form first, then the filter menu.
    const QlookRun run =
        qlook(dir.path(), "F1 snap \"in.dat\" Enter \"out.dat\" Enter snap Esc Esc");
    ASSERT_EQ(run.snaps.size(), 2u);
    const Screen& form = run.snaps[0];
    EXPECT_EQ(form.rows[10], pad(18, "INPUT DATA FILE :"));
    EXPECT_EQ(form.rows[15], field_row("OUTPUT DATA FILE: ", "xxxx.dat"));
    EXPECT_EQ(form.rows[24], "Free disk space must be more than the data size..");
    // The cursor waits in row 10, column 45, where the input field begins, and the screen is still
    // in text mode.
    EXPECT_EQ(form.head, "mode 0x02 text 80x25 cursor 10,45 on");

    // These are the defaults for a newly chosen file: low cut 0, high cut at half the sampling
    // rate (1000 / 2 = 500), notch out and the whole CDP range.
    const Screen& f = run.snaps[1];
    EXPECT_EQ(f.rows[2], pad(18, "F I L T E R   P A R A M E T E R S"));
    EXPECT_EQ(f.rows[4], pad(10, "Input Data File                    in.dat  :CDP Sorted Data"));
    EXPECT_EQ(f.rows[6], pad(10, "Output Data File                   out.dat"));
    EXPECT_EQ(f.rows[8], pad(10, "Sample rate                        1000 samples/sec"));
    EXPECT_EQ(f.rows[10], pad(10, "Sample size                          50 samples"));
    EXPECT_EQ(f.rows[12], pad(10, "Low-cut frequency                     0 Hz"));
    EXPECT_EQ(f.rows[14], pad(10, "High-cut frequency                  500 Hz"));
    EXPECT_EQ(f.rows[16], pad(10, "Notch filter(out[0],in[1])            0"));
    EXPECT_EQ(f.rows[18], pad(10, "CDP number (start - end)            101  -    103"));
    EXPECT_EQ(f.rows[23], kRule);
    EXPECT_EQ(f.rows[24], "F1:Graphic F2:Compare F3:Change F4:Run F5:New file Esc:Exit ALT-H:Help");
    EXPECT_EQ(f.rows[0], "?");
    // The output is a full copy as soon as the form is finished, before any filter has run. Batch
    // and menu runs then change the chosen traces in that copy.
    EXPECT_TRUE(same_bytes(dir.file("out.dat"), dir.file("in.dat")));
}

TEST(Frame, ChangingFilterParameters) {
    TempDir dir;
    write_cdp_file(dir.file("in.dat"), {101, 101, 102, 102, 102, 103});
    // Low cut 600 is refused (half the rate is 500), then 10; high cut 5 is
    // refused (not above the low cut), then 60; notch kept; start 102; end
    // 104 refused (above the last CDP), then 103.
    const QlookRun run = qlook(
        dir.path(),
        "F1 \"in.dat\" Enter \"out.dat\" Enter F3 \"600\" Enter snap \"10\" Enter \"5\" Enter "
        "\"60\" Enter Enter \"102\" Enter \"104\" Enter \"103\" Enter snap Esc Esc");
    ASSERT_EQ(run.snaps.size(), 2u);
    EXPECT_EQ(run.snaps[0].rows[22], "Invalid Value");
    // The first snapshot follows the refusal of 600, so exactly one bell has sounded.
    EXPECT_EQ(run.snaps[0].bells, 1);
    const Screen& s = run.snaps[1];
    EXPECT_EQ(s.rows[12], pad(10, "Low-cut frequency                    10 Hz"));
    EXPECT_EQ(s.rows[14], pad(10, "High-cut frequency                   60 Hz"));
    EXPECT_EQ(s.rows[16], pad(10, "Notch filter(out[0],in[1])            0"));
    EXPECT_EQ(s.rows[18], pad(10, "CDP number (start - end)            102  -    103"));
    // The "Invalid Value" line is cleared once a good value is given.
    EXPECT_EQ(s.rows[22], "");
    // The bell count runs on over the whole session: one each for 600, 5 and 104.
    EXPECT_EQ(s.bells, 3);
}

TEST(Frame, FieldShowsOnlyWhatIsTypedThenTheValueKept) {
    TempDir dir;
    write_cdp_file(dir.file("in.dat"), {101, 102});
    // Low cut 10 and high cut 60 first; then "2" typed over the 10 shows
    // the 2 alone; "12345" left with Esc over the high cut shows the 60 kept.
    const QlookRun run =
        qlook(dir.path(),
              "F1 \"in.dat\" Enter \"out.dat\" Enter F3 \"10\" Enter \"60\" Enter "
              "Enter Enter Enter F3 \"2\" snap \"0\" Enter \"12345\" snap Esc snap "
              "Enter Enter Enter snap Esc Esc");
    ASSERT_EQ(run.snaps.size(), 4u);
    const std::string low = pad(10, "Low-cut frequency");
    const std::string high = pad(10, "High-cut frequency");
    // After the first digit the old value and its unit are both gone: the row ends with the 2 in
    // column 45.
    EXPECT_EQ(run.snaps[0].rows[12], low + std::string(45 - low.size(), ' ') + "2");
    // The 0 typed after the snapshot completes the entry to 20, and the accepted value is shown
    // right-aligned with its unit again.
    EXPECT_EQ(run.snaps[1].rows[12], low + std::string(45 - low.size(), ' ') + "  20 Hz");
    EXPECT_EQ(run.snaps[1].rows[14], high + std::string(45 - high.size(), ' ') + "12345");
    // Esc throws away the typed digits and puts back the stored 60 without any check of 12345.
    EXPECT_EQ(run.snaps[2].rows[14], high + std::string(45 - high.size(), ' ') + "  60 Hz");
    // The last snapshot, after the remaining fields, shows that the values kept on the screen are
    // the stored ones.
    EXPECT_EQ(run.snaps[3].rows[12], low + std::string(45 - low.size(), ' ') + "  20 Hz");
    EXPECT_EQ(run.snaps[3].rows[14], high + std::string(45 - high.size(), ' ') + "  60 Hz");
}

TEST(Frame, KeptValueMustStillFit) {
    TempDir dir;
    write_cdp_file(dir.file("in.dat"), {101, 102});
    // Low cut 10, high cut 60; then low cut 100 with the high cut 60 kept:
    // refused until a high cut above 100 (200) is given.
    const QlookRun run =
        qlook(dir.path(),
              "F1 \"in.dat\" Enter \"out.dat\" Enter F3 \"10\" Enter \"60\" Enter "
              "Enter Enter Enter F3 \"100\" Enter Enter snap \"200\" Enter Enter Enter "
              "Enter snap Esc Esc");
    ASSERT_EQ(run.snaps.size(), 2u);
    // Enter on an untouched field still runs the check against the new low cut: 60 was valid next
    // to 10 but is not above 100. Without this a band with its ends reversed could be stored.
    EXPECT_EQ(run.snaps[0].rows[22], "Invalid Value");
    const Screen& s = run.snaps[1];
    EXPECT_EQ(s.rows[12], pad(10, "Low-cut frequency                   100 Hz"));
    EXPECT_EQ(s.rows[14], pad(10, "High-cut frequency                  200 Hz"));
}

TEST(Frame, LowCutEntriesPastALongOrLeftWithEsc) {
    // 19 digits fit the field but not a long: refused (one bell) like any
    // value out of range, then 10 taken.  55 typed and left with Esc: the
    // field shows the 0 kept.
    struct Case {
        const char* typed;
        const char* low_row;
        int bells;
    } cases[] = {{"\"9999999999999999999\" Enter \"10\" Enter",
                  "Low-cut frequency                    10 Hz", 1},
                 {"\"55\" Esc", "Low-cut frequency                     0 Hz", 0}};
    for (const Case& c : cases) {
        TempDir dir;
        write_cdp_file(dir.file("in.dat"), {101, 102});
        // The four Esc keys pass over the high cut, notch, start and end fields, so the snapshot
        // shows the finished screen. The largest 64-bit long is 9223372036854775807, also 19
        // digits, so the entry of nines overflows although its length is allowed.
        const QlookRun run =
            qlook(dir.path(), std::string("F1 \"in.dat\" Enter \"out.dat\" Enter F3 ") + c.typed +
                                  " Esc Esc Esc Esc snap Esc Esc");
        ASSERT_EQ(run.snaps.size(), 1u) << c.typed;
        const std::string& low = run.snaps[0].rows[12];
        EXPECT_TRUE(low.starts_with(pad(10, c.low_row))) << c.typed << "\n" << text(run.snaps[0]);
        // Leaving a field with Esc is not an error, so the second case must stay silent, while the
        // overflow rings once.
        EXPECT_EQ(run.snaps[0].bells, c.bells) << c.typed;
    }
}

TEST(Frame, FormRefusalsAndKeptNames) {
    TempDir dir;
    // A good file is needed for the third try, so that its refusal can come from the output name
    // alone.
    write_cdp_file(dir.file("in.dat"), {5, 6});
    write_file(dir.file("bad.dat"), std::string(240 + 100, '\x07'));  // data type 0x0707
    // A missing input, a bad data type, the input named as its own output.
    const QlookRun run = qlook(dir.path(),
                               "F5 \"nope.dat\" Enter Enter snap \"bad.dat\" Enter Enter snap "
                               "\"in.dat\" Enter \"IN.DAT\" Enter snap Esc Esc");
    ASSERT_EQ(run.snaps.size(), 3u);
    // The message repeats the name as typed. The form stays open after each refusal, which is why
    // the next name can be typed without another F5.
    EXPECT_EQ(run.snaps[0].rows[22], "Error: nope.dat does not exist.");
    EXPECT_EQ(run.snaps[0].rows[23], "Check file attributes. Any attributes may not be allowed...");
    EXPECT_EQ(run.snaps[1].rows[22], "Invalid data format");
    // "IN.DAT" counts as the same file as "in.dat". If the case were respected here, the copy
    // could be sent onto its own input.
    EXPECT_EQ(run.snaps[2].rows[22], "Please, Type correct file name... Do Again");
    EXPECT_EQ(run.snaps[2].bells, run.snaps[1].bells + 1);
    // None of the three refused entries may leave an output file.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.dat"));

    // Enter on both fields copies the current input onto the current output
    // again. The compare form names the two files without copying.
    write_file(dir.file("out.dat"), "spoilt");
    // In the compare form, 1 answers that the formats are the same. Esc leaves the display, and F5
    // with two empty entries then reuses both names.
    const QlookRun keep =
        qlook(dir.path(), "F6 \"in.dat\" Enter \"out.dat\" Enter 1 Esc F5 Enter Enter snap Esc");
    ASSERT_EQ(keep.snaps.size(), 1u);
    EXPECT_EQ(keep.snaps[0].rows[24], "COMMAND: ?");
    EXPECT_TRUE(same_bytes(dir.file("out.dat"), dir.file("in.dat")));
}

TEST(Frame, FileNamesOfTheLinuxKind) {
    // Each output name is typed into the file form after the input
    // "my_line-1.dat"; `path` is where the copy must appear.
    TempDir dir;
    // The folder exists beforehand, since the cases test how names are read and not the making of
    // folders.
    std::filesystem::create_directory(dir.path() / "sub");
    // The name has 50 + 14 = 64 characters, more than the 35 columns between column 45 and the
    // right edge.
    const std::string longname =
        std::string(50, 'x') + "_long-name.dat";  // past the field's screen room
    const std::string absolute = dir.file("sub/abs_out.dat");
    // Backslashes are taken as slashes, "SUB" finds the folder "sub", and a drive letter in front
    // is dropped. The other names must be used exactly as typed.
    struct Case {
        std::string typed, path;
    } cases[] = {
        {"out_1-a.dat", "out_1-a.dat"}, {"sub/b.dat", "sub/b.dat"},
        {absolute, "sub/abs_out.dat"},  {"SUB\\c.dat", "sub/c.dat"},
        {"c:sub\\d.dat", "sub/d.dat"},  {longname, longname},
    };
    write_cdp_file(dir.file("my_line-1.dat"), {5, 6});
    for (const Case& c : cases) {
        const QlookRun run = qlook(
            dir.path(), "F5 \"my_line-1.dat\" Enter \"" + c.typed + "\" Enter F1 snap Esc Esc");
        ASSERT_EQ(run.snaps.size(), 1u) << c.typed;
        // No bell means that the form accepted the name at the first try.
        EXPECT_EQ(run.snaps[0].bells, 0) << c.typed;
        EXPECT_TRUE(same_bytes(dir.file(c.path), dir.file("my_line-1.dat"))) << c.typed;
        // The parameter screen names both files in full.
        EXPECT_TRUE(run.snaps[0].rows[4].starts_with(
            pad(10, "Input Data File                    my_line-1.dat")))
            << text(run.snaps[0]);
        // 35 is the room from column 45 to the edge of an 80-column screen, so a longer name
        // cannot be compared as one row.
        if (c.typed.size() <= 35) {
            EXPECT_EQ(run.snaps[0].rows[6],
                      pad(10, "Output Data File") + std::string(19, ' ') + c.typed);
        }
    }
    // The field shows the end of a name longer than its room on the screen.
    const QlookRun run = qlook(dir.path(), "F5 \"" + longname + "\" snap Esc Esc");
    ASSERT_EQ(run.snaps.size(), 1u);
    // The label ends at column 36 and 9 blanks lead to column 45. The last 34 characters follow,
    // so the end of the name being typed stays in view.
    EXPECT_EQ(run.snaps[0].rows[10], pad(18, "INPUT DATA FILE : ") + std::string(45 - 36, ' ') +
                                         longname.substr(longname.size() - 34));
}

TEST(Frame, DifferentFormatsSendTheSubMenuBack) {
    TempDir dir;
    // The sample counts 50 and 60 are what makes the two headers differ.
    write_cdp_file(dir.file("a.dat"), {1, 2}, 50);
    write_cdp_file(dir.file("b.dat"), {1, 2}, 60);
    // The compare form takes both files without a copy; the filter menu then
    // finds their headers differ.
    const QlookRun run =
        qlook(dir.path(), "F6 \"a.dat\" Enter \"b.dat\" Enter snap 1 snap Esc F1 snap x snap Esc");
    ASSERT_EQ(run.snaps.size(), 4u);
    EXPECT_EQ(run.snaps[0].rows[10], field_row("INPUT DATA FILE 1: ", "a.dat"));
    EXPECT_EQ(run.snaps[0].rows[15], field_row("INPUT DATA FILE 2: ", "b.dat"));
    EXPECT_EQ(run.snaps[0].rows[20], "INPUT FILES MUST HAVE THE SAME FORMAT.  YES[1],NO[0]??");
    // The compare display opens despite the difference; its second half names the second file.
    EXPECT_EQ(run.snaps[1].rows[0].substr(42), "FILE  : b.dat               Norm on")
        << text(run.snaps[1]);
    // The filter menu checks the pair again by itself and shows a warning in place of its
    // parameters.
    const Screen& w = run.snaps[2];
    EXPECT_EQ(w.rows[10], pad(30, "Warning !!!"));
    EXPECT_EQ(w.rows[12], pad(20, "Input and output files have differnt format."));
    EXPECT_EQ(w.rows[14], pad(20, "Please, Change file name"));
    EXPECT_EQ(w.rows[24], pad(10, "Hit any key to back to main menu"));
    EXPECT_EQ(w.bells, 1);
    // The x is used up by the warning, and the main menu comes back.
    EXPECT_EQ(run.snaps[3].rows[24], "COMMAND: ?");
}

TEST(Frame, AcquisitionFileChosenInLowerCase) {
    TempDir dir;
    // 500 us per sample is the 2000 samples/sec expected below.
    write_acquisition(dir.file("SAMPLE.DAT"), 500);
    write_cdp_file(dir.file("in.dat"), {5, 6});
    // The program starts with the acquisition file and its copy.
    const QlookRun run = qlook(dir.path(),
                               "F1 snap Esc F5 \"in.dat\" Enter \"out.dat\" Enter F5 "
                               "\"sample.dat\" Enter Enter F1 snap Esc Esc");
    // The start-up copy has the fixed name output.dat. It still equals its source at the end, so
    // the later choices of files did not write to it.
    EXPECT_TRUE(same_bytes(dir.file("output.dat"), dir.file("SAMPLE.DAT")));
    ASSERT_EQ(run.snaps.size(), 2u);
    EXPECT_EQ(run.snaps[0].rows[4],
              pad(10, "Input Data File                    SAMPLE.DAT :Acquisition Data"));
    EXPECT_EQ(run.snaps[0].rows[8], pad(10, "Sample rate                        2000 samples/sec"));
    // An acquisition file is chosen by trace number, so this row takes the place of the CDP range.
    EXPECT_EQ(run.snaps[0].rows[18], pad(10, "Trace number (all[0],single[#])       1"));
    // The names stay; the parameters are those of the acquisition file.
    EXPECT_EQ(run.snaps[1].rows[4],
              pad(10, "Input Data File                    in.dat :Acquisition Data"));
    EXPECT_EQ(run.snaps[1].rows[6], pad(10, "Output Data File                   out.dat"));
}

TEST(Frame, HelpPagerShowsTheFirst3000Bytes) {
    TempDir dir;
    write_acquisition(dir.file("SAMPLE.DAT"), 500);
    std::string help;
    // Fifty lines of 80 bytes make 4000 bytes, so the text runs past the 3000 that the pager
    // shows.
    for (int k = 1; k <= 50; ++k) {
        char num[3];
        // The buffer holds two digits and the closing zero, so k must stay below 100.
        std::snprintf(num, sizeof num, "%02d", k);
        help += num + std::string(76, 'a') + "\r\n";  // 80 bytes a line
    }
    write_file(dir.file("QLOOK.HLP"), help);
    const QlookRun run = qlook(dir.path(), "F1 A-h snap x snap x snap Esc Esc");
    ASSERT_EQ(run.snaps.size(), 3u);
    EXPECT_EQ(run.snaps[0].rows[24], "--------More <any key>,  stop<ESC>  --------");
    // A page is 24 lines from row 0: the first line of the file is seen.
    for (int r = 0; r < 24; ++r) {
        const std::string num = (r + 1 < 10 ? "0" : "") + std::to_string(r + 1);
        EXPECT_EQ(run.snaps[0].rows[static_cast<size_t>(r)], num + std::string(76, 'a')) << r;
    }
    // Lines 25 to 37 whole from row 0, then 40 bytes of line 38.
    const Screen& s = run.snaps[1];
    EXPECT_EQ(s.rows[0], "25" + std::string(76, 'a'));
    EXPECT_EQ(s.rows[12], "37" + std::string(76, 'a'));
    // 3000 / 80 is 37.5: after 37 whole lines, 40 bytes remain, which are the two digits and 38
    // letters.
    EXPECT_EQ(s.rows[13], "38" + std::string(38, 'a'));
    EXPECT_EQ(s.rows[24], "--------Go back <any key> -----");
    for (const auto& r : s.rows) EXPECT_EQ(r.find("39"), std::string::npos);
    // Help opened in the filter menu must return there and not to the main menu.
    EXPECT_EQ(run.snaps[2].rows[2], pad(18, "F I L T E R   P A R A M E T E R S"));
}

TEST(Frame, DisplaysComeBackToTheMenuThatOpenedThem) {
    TempDir dir;
    write_cdp_file(dir.file("in.dat"), {5, 6});
    // From the main menu F7 opens the static edit. F1 F1 then opens the graphic display of the
    // filter menu, and F3 F2 the compare display of the decon menu, each left with Esc.
    const QlookRun run = qlook(dir.path(),
                               "F5 \"in.dat\" Enter \"out.dat\" Enter F7 snap Esc "
                               "F1 F1 snap Esc snap Esc F3 F2 snap Esc snap Esc Esc");
    ASSERT_EQ(run.snaps.size(), 5u);
    // The static edit, and the displays of the filter and decon menus, come
    // back to where they started.
    EXPECT_EQ(run.snaps[0].rows[24].substr(0, 39), "ESC:Exit  Alt-H:Help   P:Print  F5:Edit");
    EXPECT_EQ(run.snaps[1].rows[24].substr(0, 31), "ESC:Exit  Alt-H:Help   P:Print ");
    // One Esc must close the display alone; a second one, sent after this snapshot, leaves the
    // parameter screen.
    EXPECT_EQ(run.snaps[2].rows[2], pad(18, "F I L T E R   P A R A M E T E R S"));
    EXPECT_EQ(run.snaps[3].rows[24].substr(0, 31), "ESC:Exit  Alt-H:Help   P:Print ");
    EXPECT_EQ(run.snaps[4].rows[2], pad(18, "D E C O N    P A R A M E T E R S"));
    EXPECT_EQ(run.status, 0);
}

TEST(Frame, CgaBuildRefusesTheStaticEdit) {
    TempDir dir;
    write_cdp_file(dir.file("in.dat"), {5, 6});
    // The refusal stays on the screen until a key; that key only clears it.
    const QlookRun run = qlook(
        dir.path(), "F5 \"in.dat\" Enter \"out.dat\" Enter F7 snap F1 snap Esc", {}, QLOOK_CGA_BIN);
    ASSERT_EQ(run.snaps.size(), 2u);
    // The message is written over the start of the rule in row 23, so the next character is the
    // line character, given here by its three UTF-8 bytes.
    EXPECT_TRUE(
        run.snaps[0].rows[23].starts_with("This function works onlyu on EGA graphics\xE2\x94\x80"))
        << run.snaps[0].rows[23];
    EXPECT_EQ(run.snaps[0].bells, 0);
    EXPECT_EQ(run.snaps[1].rows[24], "COMMAND: ?");
    // F1 served as the key that clears the message. If it were also taken as a command, the filter
    // menu would be here instead.
    EXPECT_EQ(run.snaps[1].rows[5], pad(18, "M A I N    M E N U"));
}

TEST(Frame, MoreRecordsThanTheMapHolds) {
    TempDir dir;
    std::vector<int> cdps;
    // 1002 CDPs of one trace each go two past the 1000 records that can be chosen. One sample per
    // trace keeps the file small.
    for (int i = 1; i <= 1002; ++i) cdps.push_back(i);
    write_cdp_file(dir.file("big.dat"), cdps, 1);
    const QlookRun run =
        qlook(dir.path(), "F1 \"big.dat\" Enter \"out.dat\" Enter snap x snap Esc Esc");
    ASSERT_EQ(run.snaps.size(), 2u);
    EXPECT_EQ(run.snaps[0].rows[22],
              "Warning: only the first 1000 records of this file can be chosen.");
    // The warning waits for a key, and the x in the key list is that key.
    EXPECT_EQ(run.snaps[0].rows[24], "Hit any key to go on.");
    // The file is still usable: the range offered ends at record 1000, not at the last CDP, 1002.
    EXPECT_EQ(run.snaps[1].rows[18], pad(10, "CDP number (start - end)              1  -   1000"));
}
