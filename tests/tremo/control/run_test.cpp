// The tremo program as a whole: command line, deck errors, message classes
// and the abort sequence, checked on what the program prints and writes.
#include "tests/support/run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::count_of;
using testsupport::file_exists;
using testsupport::read_file;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::write_file;

// The program runs inside dir, so file names in args are relative to it. The default input is
// empty: a prompt then meets the end of input at once.
RunResult tremo(const TempDir& dir, const std::vector<std::string>& args,
                const std::string& input = "") {
    return testsupport::run_program(TREMO_BIN, args, dir.path().string(), input);
}

// Runs a deck and returns the result; the list file is run.lst.
RunResult run_deck(const TempDir& dir, const std::string& deck) {
    write_file(dir.file("run.dck"), deck);
    return tremo(dir, {"run.dck", "run.lst"});
}

// Four arguments are refused on their number alone, before anything is opened, so neither the list
// nor the debug file may appear. A bad third argument, in the next test, is noticed later.
TEST(CommandLine, TooManyArgumentsBeforeAnyFileIsOpened) {
    TempDir dir;
    write_file(dir.file("d.dck"), ">>START\n>>END\n");
    RunResult r = tremo(dir, {"d.dck", "l.lst", "xxdebug", "extra"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\a\nError: Too many command arguments\n"), std::string::npos);
    EXPECT_FALSE(file_exists(dir.file("l.lst")));
    EXPECT_FALSE(file_exists(dir.file("xxdebug")));
}

// The message is the same as for four arguments; the list file that is left behind tells the two
// cases apart.
TEST(CommandLine, ThirdArgumentMustBeginWithXX) {
    TempDir dir;
    write_file(dir.file("d.dck"), ">>START\n>>END\n");
    RunResult r = tremo(dir, {"d.dck", "l.lst", "debug"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Too many command arguments"), std::string::npos);
    EXPECT_TRUE(file_exists(dir.file("l.lst")));  // deck opened and list created first
    EXPECT_FALSE(file_exists(dir.file("debug")));
}

// The prefix counts in capitals and in small letters. The deck holds no operation and the run ends
// in an error, yet the debug file must hold both the object trace and that error.
TEST(CommandLine, DebugFileNamedXX) {
    for (const char* name : {"XXRUN", "xxrun.dbg"}) {
        TempDir dir;
        write_file(dir.file("d.dck"), ">>START\n>>END\n");
        RunResult r = tremo(dir, {"d.dck", "l.lst", name});
        ASSERT_TRUE(file_exists(dir.file(name))) << name;
        std::string debug = read_file(dir.file(name));
        EXPECT_NE(debug.find("\n    CREATED OBJECTS:"), std::string::npos);
        EXPECT_NE(debug.find("No processing card"), std::string::npos);
        EXPECT_NE(r.out.find(std::string("Debug file      = \"") + name + "\"\n"),
                  std::string::npos);
    }
}

// The deck is looked for before the list file is created, so a mistyped deck name leaves no empty
// listing.
TEST(CommandLine, MissingDeck) {
    TempDir dir;
    RunResult r = tremo(dir, {"nothere.dck", "l.lst"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\n\aInput-Deck File \"nothere.dck\" does not exist"), std::string::npos);
    EXPECT_FALSE(file_exists(dir.file("l.lst")));
}

TEST(CommandLine, ListFileThatCannotBeCreated) {
    TempDir dir;
    write_file(dir.file("d.dck"), ">>START\n>>END\n");
    RunResult r = tremo(dir, {"d.dck", "no/such/dir/l.lst"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\n\aCannot open output list-file \"no/such/dir/l.lst\"\n"),
              std::string::npos);
}

TEST(CommandLine, PromptsForMissingNames) {
    TempDir dir;
    write_file(dir.file("d.dck"), ">>START\n>>END\n");
    // Without any name tremo shows its title and asks for both names, the
    // deck's first, reading them from standard input.
    RunResult none = tremo(dir, {}, "d.dck\nl.lst\n");
    // The run goes on as with the names given on the command line (this deck
    // has no operation: status 1 either way).
    EXPECT_EQ(none.status, tremo(dir, {"d.dck", "named.lst"}).status) << none.out;
    // This error comes from the deck's content, so it shows that the name typed at the prompt was
    // really opened and read.
    EXPECT_NE(none.out.find("No processing card"), std::string::npos) << none.out;
    const size_t deck = none.out.find("\nEnter Input-List Filename  = ");
    const size_t list = none.out.find("\nEnter Output-List Filename = ");
    // Both prompts must be found before their places are compared: npos is the largest size_t, and
    // a missing second prompt would pass the EXPECT_LT.
    ASSERT_NE(deck, std::string::npos) << none.out;
    ASSERT_NE(list, std::string::npos) << none.out;
    EXPECT_LT(deck, list);
    // Nothing but the title comes before the first prompt: no page of help.
    EXPECT_EQ(none.out.find("*OUTF"), std::string::npos) << none.out;
    EXPECT_LT(deck, 2000u);
    EXPECT_TRUE(file_exists(dir.file("l.lst")));
    EXPECT_NE(read_file(dir.file("l.lst")).find(">>START"), std::string::npos);

    // With the deck named on the command line, the single line of input must go to the list-file
    // prompt.
    RunResult one = tremo(dir, {"d.dck"}, "l2.lst\n");
    EXPECT_EQ(one.out.find("Enter Input-List Filename"), std::string::npos);
    EXPECT_NE(one.out.find("\nEnter Output-List Filename = "), std::string::npos);
    EXPECT_TRUE(file_exists(dir.file("l2.lst")));

    // The end of input at a prompt ends the run with status 1 instead of asking again.
    RunResult empty = tremo(dir, {"d.dck"}, "");
    EXPECT_EQ(empty.status, 1);
    RunResult nothing = tremo(dir, {}, "");
    EXPECT_EQ(nothing.status, 1);
    EXPECT_NE(nothing.out.find("\nEnter Input-List Filename  = "), std::string::npos);
}

struct DeckCase {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores and
    // must differ from case to case.
    const char* name;
    const char* deck;
    const char* message;  // expected in screen output and list file
};

// GoogleTest finds this overload through the type's namespace and prints the case by its name
// rather than as raw bytes.
void PrintTo(const DeckCase& c, std::ostream* os) {
    *os << c.name;
}

class DeckErrors : public ::testing::TestWithParam<DeckCase> {};

// One path for all deck errors: the same message on the screen and in the list file, then the
// abort line and status 1.
TEST_P(DeckErrors, EndTheRunWithStatusOne) {
    const DeckCase& c = GetParam();
    TempDir dir;
    RunResult r = run_deck(dir, c.deck);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    std::string in_list = c.message;  // the bell goes to the screen only
    std::erase(in_list, '\a');
    EXPECT_NE(read_file(dir.file("run.lst")).find(in_list), std::string::npos);
    EXPECT_NE(r.out.find("\nABORT PROCESSING -- ABNORMAL TERMINATION!  "), std::string::npos);
}

// "DATA" counts as the first word, so the loop adds n - 1 more: words(3) is "DATA w w".
std::string words(int n) {
    std::string s = "DATA";
    for (int i = 1; i < n; ++i) s += " w";
    return s;
}

// These strings live as long as the program because a DeckCase keeps only the pointer from
// c_str(). 61 words and 41 characters are each one more than the limits of 60 and 40 named in the
// messages.
const std::string kLine61 = ">>START\n" + words(61) + "\n";
const std::string kLong41 = ">>START\nDATA " + std::string(41, 'q') + "\n";

INSTANTIATE_TEST_SUITE_P(
    Deck, DeckErrors,
    ::testing::Values(
        DeckCase{"empty", "", "\nError:   End Of Deck, Missing \">>Start\" card\a\n"},
        DeckCase{"end_first", "*INPF a\n>>END\n>>START\n",
                 "\nError:   Missing \">>Start\" card\a\n"},
        DeckCase{"unknown_before_start", "*INPFX\n>>START\n",
                 "at line# 1:\n        *INPFX\n         Invalid card found @card:define_defcard"},
        DeckCase{"unknown_card", ">>START\n*INPFX a\n",
                 "\nError:   In cardfile \"run.dck\", at line# 2:\n        *INPFX a\n         "
                 "Invalid card found @card:define_defcard\a\n"},
        DeckCase{"start_three_fields", ">>START 1 1 1\n", ">>START: Too many parameters"},
        DeckCase{"end_with_field", ">>START\n>>END 1\n", ">>END: Too many parameters"},
        DeckCase{
            "data_card_due", ">>START\nVELF 1 2\n",
            "at line# 2:\n        VELF 1 2\n         Invalid card found @card:read_next_defcard"},
        DeckCase{"operation_before_input", ">>START\n*NMOT\n>>END\n",
                 "No *Inpf has been specified (at phase# 0)"},
        DeckCase{"no_processing", ">>START\n>>END\n", "\nError:   No processing card\a\n"},
        DeckCase{"sixty_one_words", kLine61.c_str(), "Line too long ( > 60 words)"},
        DeckCase{
            "word_too_long", kLong41.c_str(),
            "Word at Field# 1: qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq\nWord too long ( > 40 "
            "characters)"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(AbortSequence, CardErrorWritesItsPartsInOrder) {
    TempDir dir;
    RunResult r = run_deck(dir, "! deck\n>>START\n*BOGUS 1\n");
    const std::string expected =
        "\nError:   In cardfile \"run.dck\", at line# 3:\n        *BOGUS 1\n"
        "         Invalid card found @card:define_defcard\a\n"
        "\nABORT PROCESSING -- ABNORMAL TERMINATION!  Elapsed Time = ";
    size_t at = r.out.find(expected);
    ASSERT_NE(at, std::string::npos) << r.out;
    // "Finish Processing." belongs to a normal end only.
    EXPECT_EQ(r.out.find("Finish Processing."), std::string::npos) << r.out;
    // The search starts at the error, so the list-file name must come after the abort message.
    EXPECT_NE(r.out.find("Output listfile = \"run.lst\"\n", at), std::string::npos);

    // The list file: the deck from ">>START" on, the echo, no bell, no MESSAGE texts.
    std::string list = read_file(dir.file("run.lst"));
    EXPECT_EQ(list.find("! deck"), std::string::npos);
    EXPECT_NE(list.find(">>START\n*BOGUS 1\n\nError:   In cardfile"), std::string::npos);
    EXPECT_EQ(list.find('\a'), std::string::npos);
    // In the list file the elapsed time has a line of its own; on the screen it follows the abort
    // message on the same line.
    EXPECT_NE(list.find("\nABORT PROCESSING -- ABNORMAL TERMINATION!  \nElapsed Time = "),
              std::string::npos);
    EXPECT_EQ(list.find("Output listfile"), std::string::npos);
}

// The second field of ">>START" switches warnings off. Neither deck has an operation, so both runs
// still end in an error, and that error's bell is the one left in the quiet run.
TEST(Warnings, MissingEndCardAndSuppression) {
    TempDir dir;
    RunResult shown = run_deck(dir, ">>START\n");
    EXPECT_NE(shown.out.find("\nWarning: Missing >>End-card\n\a\n"), std::string::npos);

    RunResult quiet = run_deck(dir, ">>START 0 1\n");
    EXPECT_EQ(quiet.out.find("Missing >>End-card"), std::string::npos);
    EXPECT_EQ(count_of(quiet.out, "\a"), 1);  // only the error's bell
    std::string list = read_file(dir.file("run.lst"));
    EXPECT_NE(list.find("Suppress all warning messages.\n"), std::string::npos);
}

// The first field alone keeps the temporary files; the note on warnings belongs to the second
// field and must be absent.
TEST(ListFile, StartCardNotes) {
    TempDir dir;
    run_deck(dir, ">>START 1\n>>END\n");
    std::string list = read_file(dir.file("run.lst"));
    EXPECT_NE(list.find(">>START 1\nAny created temporary files will not be deleted.\n"),
              std::string::npos);
    EXPECT_EQ(list.find("Suppress all warning"), std::string::npos);
}

}  // namespace
