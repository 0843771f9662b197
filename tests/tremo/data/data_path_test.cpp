// *INPF and *OUTF through the real program: copies, record ranges, history
// files, and bad input files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/traces.h"

namespace {

using namespace testsupport;
using seis::word;

// Sample values that identify record, channel and sample.
int16_t tagged(int record, int channel, int i) {
    // Record 101, channel 2, sample 13 gives 10100 + 20 + 3 - 5000 = 5123. The sample part repeats
    // every ten samples. High records pass the 16-bit range and wrap in the cast: record 400,
    // channel 4, sample 7 gives 35047, stored as -30489, the same wherever it is computed.
    return static_cast<int16_t>(record * 100 + channel * 10 + i % 10 - 5000);
}

class DataPath : public ::testing::Test {
  protected:
    // Each call writes run.dck anew in the one folder of the test, so outputs and histories of
    // earlier runs are still there for the next. Several tests depend on that.
    RunResult run(const std::string& deck, const std::string& debug = "") {
        write_file(dir.file("run.dck"), deck);
        std::vector<std::string> args = {"run.dck", "run.lst"};
        // An empty name leaves the third argument out altogether, rather than passing an empty
        // one.
        if (!debug.empty()) args.push_back(debug);
        // Kept in the fixture as well as returned, because printed() looks at the latest run.
        last = run_program(TREMO_BIN, args, dir.path().string());
        return last;
    }
    std::string list() const { return read_file(dir.file("run.lst")); }
    std::string file(const std::string& name) const { return read_file(dir.file(name)); }
    void input(const std::vector<TraceData>& traces, const std::string& name = "in.dat") {
        write_traces(dir.file(name), traces);
    }
    // Searches the screen output only; text in the list file is checked through list().
    bool printed(const std::string& text) const { return last.out.find(text) != std::string::npos; }

    TempDir dir;
    RunResult last;
};

// inpf_fields is joined directly to the file name, so it must be empty or begin with a blank: "
// 105 107" gives "*INPF in.dat 105 107".
std::string copy_deck(const std::string& inpf_fields, const std::string& out = "out.dat") {
    return ">>START\n*INPF in.dat" + inpf_fields + "\n*OUTF " + out + "\n>>END\n";
}

// Three records of 4 channels make 12 traces; 50 samples at 2000 microseconds are the 100 msec
// expected in the listing.
TEST_F(DataPath, CopyWritesIdenticalSamplesAndTheHistory) {
    auto in = raw_records({101, 102, 103}, 4, 50, 2000, tagged);
    input(in);
    ASSERT_EQ(run(copy_deck("")).status, 0) << last.out;

    auto out = read_traces(dir.file("out.dat"));
    // The sizes must agree before the loop indexes both vectors with the same k.
    ASSERT_EQ(out.size(), in.size());
    for (size_t k = 0; k < in.size(); ++k) {
        EXPECT_EQ(out[k].samples, in[k].samples);
        EXPECT_EQ(word(out[k].header, seis::kRecordKeyWord), 92);
        // Checked on each trace, not just the first: the history name belongs in all the output
        // headers.
        EXPECT_EQ(seis::history_name(out[k].header), "out.H00");
        // Header words the copy must leave as they were, although it writes the history name into
        // the same header.
        for (int w : {1, 2, 6, 8, 15, 58, 59, 92})
            EXPECT_EQ(word(out[k].header, w), word(in[k].header, w)) << "word# " << w;
    }
    // The history is a title line and the cards that led to the data; the *OUTF card itself is not
    // among them.
    EXPECT_EQ(file("out.H00"), "Processing History of out.dat\n*INPF in.dat\n");
    EXPECT_FALSE(file_exists(dir.file("HISTORY.B00")));  // the scratch file is removed

    std::string l = list();
    EXPECT_NE(
        l.find("  in.dat : Raw Field Data\n  Recording channels = 4\n"
               "  Sampling rate      = 2000 microsec\n  First record#      = 101\n"
               "  Last  record#      = 103\n  Samples per trace  = 50 (Trace length = 100 msec)\n"
               "  Processing First record#     = 101\n"
               "             Last  record#     = 103\n"
               "             Samples per trace = 50 (Trace length = 100 msec)\n"),
        std::string::npos)
        << l;
    EXPECT_NE(
        l.find("\n\nOutput file out.dat\n  First record      = 101\n  Last  record      = 103\n"
               "  Number of samples = 50\n  Sampling rate     = 2000 microsec\n"
               "  Record length     = 100 ms\n"),
        std::string::npos);
    EXPECT_TRUE(printed("101 102 103 "));  // running record numbers of the output
}

// The second run reads mid.dat, but its history shows the first run's *INPF line in place of its
// own, so the line still names the raw file. The comment card of the first deck is not carried
// over.
TEST_F(DataPath, SecondRunHistoryLeadsBackToTheRawInput) {
    input(raw_records({1, 2}, 2, 10, 1000, tagged));
    ASSERT_EQ(run(">>START\n! first run\n*INPF in.dat\n*OUTF mid.dat\n>>END\n").status, 0);
    ASSERT_EQ(run(">>START\n*INPF mid.dat 2\n*OUTF last.dat\n>>END\n").status, 0) << last.out;
    EXPECT_EQ(file("last.H00"), "Processing History of last.dat\n*INPF in.dat\n");
    auto out = read_traces(dir.file("last.dat"));
    // Starting at record 2 leaves one record of 2 channels.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(word(out[0].header, seis::kSourceSequence), 2);
}

TEST_F(DataPath, ADeadFirstTraceNamesTheHistoryToo) {
    auto in = raw_records({1, 2}, 2, 10, 1000, tagged);
    word(in[0].header, seis::kTraceId) = seis::kDeadTrace;
    input(in);
    ASSERT_EQ(run(copy_deck("", "a.dat")).status, 0) << last.out;
    for (const auto& t : read_traces(dir.file("a.dat")))
        EXPECT_EQ(seis::history_name(t.header), "a.H00");
    // The next run finds the history through the first trace.
    ASSERT_EQ(run(">>START\n*INPF a.dat\n*EDRV\n*OUTF b.dat\n>>END\n").status, 0) << last.out;
    EXPECT_FALSE(printed("not one of its own")) << last.out;
    // The first run's line comes first and the *EDRV card of this run is added after it.
    EXPECT_EQ(file("b.H00"), "Processing History of b.dat\n*INPF in.dat\n*EDRV\n");
}

// in.H07 has the right form for a history of in.dat, but no such file exists. That is only a
// warning: the run ends with status 0 and begins a new history from its own cards.
TEST_F(DataPath, MissingHistoryFileWarnsAndStartsAfresh) {
    auto in = raw_records({1}, 2, 10, 1000, tagged);
    for (auto& t : in) seis::set_history_name(t.header, "in.H07");
    input(in);
    ASSERT_EQ(run(copy_deck("")).status, 0);
    EXPECT_TRUE(printed("\nWarning: Cannot find history file in.H07\a\n"));
    EXPECT_EQ(file("out.H00"), "Processing History of out.dat\n*INPF in.dat\n");
    // A folder of that name is no history either.
    std::filesystem::create_directory(dir.file("in.H07"));
    ASSERT_EQ(run(copy_deck("")).status, 0);
    EXPECT_TRUE(printed("\nWarning: Cannot find history file in.H07\a\n")) << last.out;
}

// The name in the header does not follow from in.dat, so the file it points to must be neither
// read as a history nor removed.
TEST_F(DataPath, ForeignHistoryNamesInHeadersAreNotTrusted) {
    write_file(dir.file("victim.txt"), "title\nsecret line\n");
    auto in = raw_records({1}, 2, 10, 1000, tagged);
    for (auto& t : in) seis::set_history_name(t.header, "victim.txt");
    input(in);
    // A run that replaces an output also removes the history its header names (see
    // ReplacedOutputLosesItsOldHistoryFile). This older out.dat tests that victim.txt is not
    // removed that way.
    input(in, "out.dat");  // an existing output naming the same file
    ASSERT_EQ(run(copy_deck("")).status, 0) << last.out;
    EXPECT_TRUE(
        printed("History file name \"victim.txt\" in the header of in.dat is not one of its own"));
    EXPECT_TRUE(file_exists(dir.file("victim.txt")));
    // The second line of victim.txt would turn up here if the file had been taken for a history
    // and its lines carried on.
    EXPECT_EQ(file("out.H00").find("secret"), std::string::npos);
}

// The history of the replaced out.dat goes with it, which frees serial 00 for the new one. If it
// stayed, the second run would have to write out.H01.
TEST_F(DataPath, ReplacedOutputLosesItsOldHistoryFile) {
    input(raw_records({1}, 2, 10, 1000, tagged));
    ASSERT_EQ(run(copy_deck("")).status, 0);
    ASSERT_TRUE(file_exists(dir.file("out.H00")));
    ASSERT_EQ(run(copy_deck("")).status, 0);
    EXPECT_TRUE(file_exists(dir.file("out.H00")));
    EXPECT_FALSE(file_exists(dir.file("out.H01")));
    // Without the first history the new one would have taken the next serial.
    ASSERT_EQ(run(">>START\n*INPF in.dat\n*OUTF other.dat\n>>END\n").status, 0);
    EXPECT_TRUE(file_exists(dir.file("other.H00")));
}

TEST_F(DataPath, RunStoppedBeforeItsOutputsKeepsTheirHistories) {
    input(raw_records({1}, 2, 10, 1000, tagged));
    ASSERT_EQ(run(copy_deck("")).status, 0);
    // Taken before the stopped run, to compare the files afterwards byte for byte.
    const std::string data = file("out.dat"), history = file("out.H00");
    ASSERT_EQ(history, "Processing History of out.dat\n*INPF in.dat\n");
    // The third *OUTF is refused while the deck is read: nothing is written.
    RunResult r =
        run(">>START\n*INPF in.dat\n*EDRV\n*OUTF out.dat\n*OUTF new.dat\n*OUTF new.dat\n>>END\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(file("out.dat"), data);
    EXPECT_EQ(file("out.H00"), history);
    // The name reserved for new.dat before the error must be given back.
    EXPECT_FALSE(file_exists(dir.file("new.H00")));
    // The run that goes through rewrites the history under its old name.
    ASSERT_EQ(run(">>START\n*INPF in.dat\n*EDRV\n*OUTF out.dat\n>>END\n").status, 0);
    EXPECT_EQ(file("out.H00"), "Processing History of out.dat\n*INPF in.dat\n*EDRV\n");
    EXPECT_FALSE(file_exists(dir.file("out.H01")));
}

// Both names have the primary name RESULT.H, so the serials follow the order of the *OUTF cards,
// and each output's header must name its own history.
TEST_F(DataPath, TwoOutputsOfOneBaseName) {
    input(raw_records({1}, 2, 10, 1000, tagged));
    ASSERT_EQ(run(">>START\n*INPF in.dat\n*OUTF RESULT.DAT\n*OUTF RESULT.SGY\n>>END\n").status, 0);
    EXPECT_EQ(seis::history_name(read_traces(dir.file("RESULT.DAT"))[0].header), "RESULT.H00");
    EXPECT_EQ(seis::history_name(read_traces(dir.file("RESULT.SGY"))[0].header), "RESULT.H01");
}

// Both ends belong to the range: range(105, 107) is 105, 106, 107. With a above b it is empty.
std::vector<int> range(int a, int b) {
    std::vector<int> v;
    for (int i = a; i <= b; ++i) v.push_back(i);
    return v;
}

// Drops only repeats that follow each other: traces of records 1, 1, 3, 3 give {1, 3}, and a
// record coming back later is listed again. Comparing the result therefore checks the order as
// well as the numbers.
std::vector<int> records_of(const std::vector<TraceData>& ts) {
    std::vector<int> v;
    for (const auto& t : ts)
        if (v.empty() || v.back() != word(t.header, seis::kSourceSequence))
            v.push_back(word(t.header, seis::kSourceSequence));
    return v;
}

// The range reaches past both ends of the file but overlaps it, so each end is moved to the
// nearest record, 90 to 101 and 200 to 180, and the run goes on.
TEST_F(DataPath, RecordRangeBeyondTheFileWarnsTwice) {
    input(raw_records(range(101, 180), 1, 4, 1000, tagged));
    ASSERT_EQ(run(copy_deck(" 90 200")).status, 0);
    EXPECT_TRUE(
        printed("         Specified first record# (90) < First record# (101) in seismic data\n"
                "Reset specified first record# to be 101\a\n"));
    EXPECT_TRUE(
        printed("         Specified last record# (200) > Last record# (180) in seismic data\n"
                "Reset specified last record# to be 180\a\n"));
    EXPECT_EQ(records_of(read_traces(dir.file("out.dat"))), range(101, 180));
}

// Both named records are part of the output.
TEST_F(DataPath, RecordRangeInsideTheFile) {
    input(raw_records(range(101, 110), 2, 4, 1000, tagged));
    ASSERT_EQ(run(copy_deck(" 105 107")).status, 0);
    EXPECT_EQ(records_of(read_traces(dir.file("out.dat"))), range(105, 107));
}

// Only the first record is given, so the reading goes on to the end of the file.
TEST_F(DataPath, FirstRecordInAGapStartsAtTheNextRecord) {
    input(raw_records({101, 102, 104, 105}, 2, 4, 1000, tagged));
    ASSERT_EQ(run(copy_deck(" 103")).status, 0);
    EXPECT_TRUE(
        printed("\nWarning: Record# 103 is missing in input seismic data set\n"
                "Processing will begin at record# 104\n\a\n"));
    EXPECT_EQ(records_of(read_traces(dir.file("out.dat"))), (std::vector<int>{104, 105}));
}

// Records that decrease further on (files joined in the wrong order): the
// reading stops at the first record past the file's last, and the traces of
// the records to process after it are counted in a warning on the screen and
// in the list file, for a plain copy and for a sort that scans the input.
TEST_F(DataPath, DecreasingRecordNumbersWarnOfTheTracesNotRead) {
    // Records 1, 3, 5, 2, 4 of 2 traces: the last record is 4, so the
    // reading stops at record 5 (trace# 5); records 2 and 4 (4 traces) are
    // not read, and the numbers decrease at trace# 7.
    input(raw_records({1, 3, 5, 2, 4}, 2, 4, 1000, tagged));
    // Records 1, 3 and 5 fill traces 1 to 6, so the first trace of record 2 is trace# 7.
    const std::string warning =
        "Warning: Record numbers of input file in.dat decrease at trace# 7 (record# 2 after 5):\n"
        "4 traces of records 1 to 4 from trace# 5 on were not read";
    // The empty string gives the plain copy, the other the sort; both must warn alike and write
    // the same records.
    for (const char* op : {"", "*RSRT 92 8 1 1 1\n"}) {
        ASSERT_EQ(
            run(std::string(">>START\n*INPF in.dat\n") + op + "*OUTF out.dat\n>>END\n").status, 0)
            << last.out;
        EXPECT_TRUE(printed(warning)) << op << last.out;
        EXPECT_NE(list().find(warning), std::string::npos) << op;
        EXPECT_EQ(records_of(read_traces(dir.file("out.dat"))), (std::vector<int>{1, 3})) << op;
    }
    // A range that ends before the records decrease reads all it asks for.
    input(raw_records({1, 2, 3, 5, 4}, 1, 4, 1000, tagged));
    // The reading ends at record 3, before the numbers decrease at the last trace, so there is
    // nothing to warn of.
    ASSERT_EQ(run(copy_deck(" 1 2")).status, 0);
    EXPECT_FALSE(printed("decrease")) << last.out;
    // Record 5 at trace# 4 stops the reading, and the one trace of record 4 behind it is lost to
    // the run.
    ASSERT_EQ(run(copy_deck(" 1 4")).status, 0);
    EXPECT_TRUE(
        printed("decrease at trace# 5 (record# 4 after 5):\n"
                "1 traces of records 1 to 4 from trace# 4 on were not read"))
        << last.out;
}

struct ErrorCase {
    const char* name;
    // Goes straight into copy_deck, hence the leading blank in each case.
    const char* fields;
    const char* message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

// DataPath already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RecordRangeErrors : public DataPath, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(RecordRangeErrors, EndTheRun) {
    input(raw_records(range(101, 180), 1, 4, 1000, tagged));
    RunResult r = run(copy_deck(GetParam().fields));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(printed(GetParam().message)) << r.out;
    // The name reserved for the history must not stay behind after a refused range.
    EXPECT_FALSE(file_exists(dir.file("out.H00")));
}

// The input holds records 101 to 180. A range that misses them altogether is an error, unlike one
// that only reaches past them, which is cut down with a warning. first_above_last needs no data to
// be found wrong and is reported with its card and line number.
INSTANTIATE_TEST_SUITE_P(
    Inpf, RecordRangeErrors,
    ::testing::Values(
        ErrorCase{"first_above_last", " 150 120",
                  "at line# 2:\n        *INPF in.dat 150 120\n"
                  "         First record# (150) > Last record# (120)\a\n"},
        ErrorCase{"first_beyond_file", " 200 300",
                  "User's specified first record# (200) > Last record# (180) in seismic data"},
        ErrorCase{
            "last_before_file", " 50 60",
            "\nError:   Specified last record# (60) < First record# (101) in seismic data\a\n"},
        ErrorCase{"too_many_fields", " 1 2 3 4", "Too many parameters"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(DataPath, CardErrorsOfInputAndOutput) {
    input(raw_records({1}, 1, 4, 1000, tagged));
    // The folder must exist for "sub/../a.dat" to lead to the same file as "a.dat".
    std::filesystem::create_directory(dir.file("sub"));
    struct Case {
        const char* deck;
        const char* message;
    } cases[] = {
        {">>START\n*INPF\n>>END\n", "Field# 1 is missing"},
        {">>START\n*INPF in.dat\n*INPF in.dat\n>>END\n", "Allow only 1 *Inpf-card per pass"},
        {">>START\n*INPF in.dat\n*OUTF\n>>END\n", "Missing output filename"},
        {">>START\n*INPF in.dat\n*OUTF a.dat b.dat\n>>END\n",
         "# outf-filenames exceeds # repeated shots"},
        {">>START\n*INPF in.dat\n*OUTF in.dat\n>>END\n",
         "Output file in.dat is the input file of the run"},
        {">>START\n*INPF in.dat\n*OUTF ./in.dat\n>>END\n",
         "Output file ./in.dat is the input file in.dat of the run"},
        {">>START\n*INPF in.dat\n*OUTF a.dat\n*OUTF sub/../a.dat\n>>END\n",
         "Output file sub/../a.dat is named twice in the run (as a.dat)"},
        {">>START\n*INPF in.dat\n*OUTF a.dat\n*OUTF a.dat\n>>END\n",
         "Output file a.dat is named twice in the run"},
        {">>START\n*INPF in.dat\n*OUTF run.dck\n>>END\n",
         "Output file run.dck is the control deck of the run"},
        {">>START\n*INPF in.dat\n*OUTF run.lst\n>>END\n",
         "Output file run.lst is the list file of the run"},
        {">>START\n*INPF in.dat\n*OUTF h.dat\n*EDRV\n*OUTF h.H00\n>>END\n",
         "Output file h.H00 is a history file of the run"},
        {">>START\n*INPF run.lst\n>>END\n", "Input file run.lst is the list file of the run"},
        {">>START\n*OUTF a.dat\n*INPF in.dat\n>>END\n",
         "No *Inpf has been specified (at phase# 0)"},
        {">>START\n*INPF nothere.dat\n>>END\n",
         "\nError:   Input file nothere.dat does not exist\a\n"},
        {">>START\n*INPF in.dat\n>>START\n>>END\n", "tremo_init: strange cardtype!"},
    };
    for (const auto& c : cases) {
        RunResult r = run(c.deck);
        EXPECT_EQ(r.status, 1) << c.deck;
        EXPECT_TRUE(printed(c.message)) << c.deck << r.out;
    }
    // A refused output leaves the input as it was.
    EXPECT_EQ(read_traces(dir.file("in.dat")).size(), 1u);

    // A listing is written neither over the deck nor over seismic data.
    write_file(dir.file("run.dck"), ">>START\n*INPF in.dat\n*OUTF o.dat\n>>END\n");
    // Both contents are kept now, as every start below names one of these files, or the copy of
    // in.dat, as an argument.
    const std::string deck = read_file(dir.file("run.dck")), data = read_file(dir.file("in.dat"));
    // These cases call the program directly, because run() always passes run.dck and run.lst as
    // the first two names.
    struct Start {
        std::vector<std::string> args;
        const char* message;
    } starts[] = {
        {{"run.dck", "run.dck"}, "Output list-file \"run.dck\" is the control deck"},
        {{"run.dck", "in.dat"}, "Output list-file \"in.dat\" is a trace file"},
        {{"run.dck", "run.lst", "xxin.dat"}, "Debug file \"xxin.dat\" is a trace file"},
        {{"run.dck", "xx.lst", "xx.lst"}, "Debug file \"xx.lst\" is the list file"},
    };
    // A debug file's name has to begin with XX, so the trace data needs a copy under such a name
    // to get as far as this check.
    std::filesystem::copy_file(dir.file("in.dat"), dir.file("xxin.dat"));
    for (const auto& s : starts) {
        const RunResult r = run_program(TREMO_BIN, s.args, dir.path().string());
        EXPECT_EQ(r.status, 1) << s.message;
        EXPECT_NE(r.out.find(s.message), std::string::npos) << r.out;
    }
    EXPECT_EQ(read_file(dir.file("run.dck")), deck);
    EXPECT_EQ(read_file(dir.file("in.dat")), data);
    EXPECT_EQ(read_file(dir.file("xxin.dat")), data);
}

// The third field is a length in milliseconds: 60 ms at 2 ms a sample leaves 30 of the 50 samples.
TEST_F(DataPath, RecordLengthField) {
    input(raw_records({1, 2}, 2, 50, 2000, tagged));  // 100 ms
    ASSERT_EQ(run(copy_deck(" 1 2 60")).status, 0);
    auto out = read_traces(dir.file("out.dat"));
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(word(out[0].header, seis::kSampleCount), 30);
    // tagged depends only on record, channel and sample number, so a set made with 30 samples
    // equals the first 30 of the longer one; index 1 is the second channel of record 2.
    EXPECT_EQ(out[3].samples,
              std::vector<int16_t>(raw_records({2}, 2, 30, 2000, tagged)[1].samples));

    // A length beyond the data is cut back to the data with a warning, leaving all 50 samples.
    ASSERT_EQ(run(copy_deck(" 1 2 150")).status, 0);
    EXPECT_TRUE(
        printed("Specified record length (150 msec) > Input data (100 msec)\n"
                "Reset specified record length to be 100 msec\a\n"));
    EXPECT_EQ(word(read_traces(dir.file("out.dat"))[0].header, seis::kSampleCount), 50);

    // At 2 ms a sample: 1 ms, 0 ms and a negative length hold no sample.
    for (const char* length : {" 1 2 1", " 1 2 0", " 1 2 -100"}) {
        RunResult r = run(copy_deck(length));
        EXPECT_EQ(r.status, 1) << length;
        // length + 5 steps over the five characters " 1 2 " to the length itself, such as "-100".
        EXPECT_TRUE(printed("Specified record length (" + std::string(length + 5) +
                            " msec) holds no sample"))
            << length << r.out;
    }
    // 2 ms is exactly one sample and so the shortest length accepted here.
    ASSERT_EQ(run(copy_deck(" 1 2 2")).status, 0);
    EXPECT_EQ(word(read_traces(dir.file("out.dat"))[0].header, seis::kSampleCount), 1);
}

TEST_F(DataPath, BadInputFiles) {
    struct Case {
        const char* name;
        std::vector<TraceData> traces;
        const char* message;
    };
    auto invalid = raw_records({1}, 1, 4, 1000, tagged);
    // The index code is header word# 1, the word and value the message quotes.
    word(invalid[0].header, seis::kRecordIndexCode) = 5;
    // With one trace per record the file begins at 5 and ends at 3, so its last record lies below
    // its first.
    auto descending = raw_records({5, 3}, 1, 4, 1000, tagged);
    Case cases[] = {
        {"empty.dat", {}, "Input file empty.dat exhausted"},
        {"code.dat", invalid, "Input file code.dat has invalid record-index (header word#1 = 5)"},
        {"desc.dat", descending, "Input file desc.dat has First Record# (5) > Last Record# (3)"},
    };
    for (const auto& c : cases) {
        // Each case has a file name of its own, as the message quotes it; the empty case writes a
        // file without any trace.
        input(c.traces, c.name);
        RunResult r = run(std::string(">>START\n*INPF ") + c.name + "\n*OUTF o.dat\n>>END\n");
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_TRUE(printed(c.message)) << c.name << r.out;
    }
}

// A long file copied whole and from a record inside the file: every trace
// whole and in order.
TEST_F(DataPath, LongFilesAreReadWholeAcrossBatches) {
    std::vector<int> records;
    for (int r = 1; r <= 400; ++r) records.push_back(r);
    auto in = raw_records(records, 4, 8, 1000, tagged);  // 1600 traces
    input(in);
    for (int first : {1, 3}) {
        ASSERT_EQ(run(copy_deck(" " + std::to_string(first) + " 400")).status, 0) << last.out;
        auto out = read_traces(dir.file("out.dat"));
        // Starting at record 3 leaves out two records of 4 channels, so output trace k is input
        // trace k + 8.
        const size_t skip = 4 * static_cast<size_t>(first - 1);
        // The sizes must agree before the loop runs, or in[k + skip] could go past the end.
        ASSERT_EQ(out.size(), in.size() - skip) << first;
        for (size_t k = 0; k < out.size(); ++k) {
            ASSERT_EQ(out[k].samples, in[k + skip].samples) << "trace " << k + skip;
            ASSERT_EQ(word(out[k].header, seis::kChannel),
                      word(in[k + skip].header, seis::kChannel));
        }
    }
}

// Every trace of a file has the length its first trace states (word# 58):
// a file of traces of other lengths, or cut inside a trace, is refused with
// the file size, the trace size and the place it goes wrong, and no output
// is written.  Three traces of 8 samples are 3 x 256 bytes.
TEST_F(DataPath, TracesOfAnotherLengthAndCutFilesAreRefusedWithTheirSizes) {
    struct Case {
        const char* what;
        std::vector<int> samples;  // per trace
        int cut = 0;               // samples taken off the last trace's end
        const char* message;
    };
    // A sample takes 2 bytes, so 8 samples are 16 of a trace's 256 bytes, 12 samples make 264 and
    // 4 make 248. Hence 256 + 264 + 256 = 776 is 3 x 256 + 8, and 256 + 248 + 256 = 760 is 2 x 256
    // + 248. Cutting 4 samples off the last trace also gives 760.
    const Case cases[] = {
        {"longer",
         {8, 12, 8},
         0,
         "Input file in.dat is 776 bytes; its traces are 256 bytes (8 samples, word# 58 of its "
         "first trace): not a whole number of traces, 3 whole traces then 8 bytes from byte 768"},
        {"shorter",
         {8, 4, 8},
         0,
         "Input file in.dat is 760 bytes; its traces are 256 bytes (8 samples, word# 58 of its "
         "first trace): not a whole number of traces, 2 whole traces then 248 bytes from byte 512"},
        {"cut",
         {8, 8, 8},
         4,
         "Input file in.dat is 760 bytes; its traces are 256 bytes (8 samples, word# 58 of its "
         "first trace): not a whole number of traces, 2 whole traces then 248 bytes from byte 512"},
        // 256 + 248 + 264 = 768: the size fits, the second trace does not.
        {"compensating",
         {8, 4, 12},
         0,
         "Input file in.dat is 768 bytes; its traces are 256 bytes (8 samples, word# 58 of its "
         "first trace): trace 2 (at byte 256) says 4 samples"},
    };
    for (const Case& c : cases) {
        auto in = raw_records({1, 1, 2}, 1, 8, 1000, tagged);
        for (size_t k = 0; k < in.size(); ++k) {
            // Samples and header count change together, so each trace is right in itself and only
            // disagrees with the first one.
            in[k].samples.resize(static_cast<size_t>(c.samples[k]), 5);
            word(in[k].header, seis::kSampleCount) = static_cast<int16_t>(c.samples[k]);
        }
        // The last record is read 74 bytes before the end: in a last trace of
        // 12 samples that is word# 96, in one cut by 4 samples word# 88.
        word(in[2].header, 96) = 2;
        // Header words are 2 bytes: 74 bytes before the end is offset 190 or word# 96 in a trace
        // of 264 bytes, and offset 174 or word# 88 in one of 248. An uncut trace of 256 bytes
        // gives offset 182, word# 92.
        word(in[2].header, seis::kEndOfRecord) = 2;
        // The cut comes after the header count is set, so the last header still says 8 samples
        // while the file ends inside them.
        in[2].samples.resize(in[2].samples.size() - static_cast<size_t>(c.cut));
        input(in);
        // The cases share one folder; removing any earlier output makes its absence below say
        // something about this run. A file that is not there is no error for remove.
        std::filesystem::remove(dir.file("out.dat"));
        RunResult r = run(copy_deck(""));
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_TRUE(printed(std::string("\nError:   ") + c.message + "\a\n")) << c.what << r.out;
        EXPECT_FALSE(file_exists(dir.file("out.dat"))) << c.what;
    }
}

// The two cards give one phase with start 0 and end 2.
TEST_F(DataPath, DebugTraceOfObjects) {
    input(raw_records({1}, 1, 4, 1000, tagged));
    ASSERT_EQ(run(copy_deck(""), "xxdebug").status, 0);
    std::string d = file("xxdebug");
    // Each text is searched for on its own, so the order between them is not checked. Within one
    // text it is: destructors run from the derived class to its base, as in "~OutfCard ~Outf
    // ~InpfOutf ~Process".
    for (const char* text :
         {"\n    CREATED OBJECTS:", "TempName ",
          "\nProcess InpfOutf Inpf InpfCard Tremofile(in.dat) Inputfile(in.dat) ",
          "Trace(4) ProcTrace(4) ", "\nProcess InpfOutf Outf OutfCard ",
          "\n\n    PROCESSING-PHASE INDEX:\nphase# 0: start=0, end=2, #repeatshot=1",
          "\n\n    PROCESSING SEQUENCE:", "\n*InpfCard in.dat ", "Outputfile(out.dat, TRUE) ",
          "\n    Postprocessing-Phase:\n*InpfCard \n*OutfCard ",
          "\n\n    DELETED OBJECTS:\n~OutfCard ~Outf ~InpfOutf ~Process\n", "~ProcTrace ~Trace ",
          "~InpfCard ~Inpf ~InpfOutf ~Process\n", "~TempName ", "\n\nFinish Processing.   "})
        EXPECT_NE(d.find(text), std::string::npos) << text;
}

}  // namespace
