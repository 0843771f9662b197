// The command processor and DOS file names.
#include "qlook/platform/command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "qlook/platform/dos_files.h"
#include "qlook/platform/screen.h"
#include "tests/support/test_dir.h"

using namespace qlook;
namespace fs = std::filesystem;

// Matching goes path part by path part: backslashes become slashes, the drive letter and trailing
// blanks are dropped, and each part takes the spelling found on disk. A part that is not there
// keeps the caller's spelling, so DATA\NEW.DAT becomes Data/NEW.DAT and can still be created.
TEST(DosNames, CaseAndTrailingBlanksDoNotMatter) {
    TestDir dir;
    write_file("qlook.hlp", "help");
    fs::create_directory("Data");
    write_file("Data/Line1.Dat", "x");
    EXPECT_EQ(resolve_dos_name("QLOOK.HLP "), "qlook.hlp");
    EXPECT_EQ(resolve_dos_name("data\\LINE1.DAT"), "Data/Line1.Dat");
    EXPECT_EQ(resolve_dos_name("C:DATA\\line1.dat  "), "Data/Line1.Dat");
    EXPECT_EQ(resolve_dos_name("NEW.DAT"), "NEW.DAT");
    EXPECT_EQ(resolve_dos_name("DATA\\NEW.DAT"), "Data/NEW.DAT");
    FILE* f = dos_fopen("QLOOK.HLP ", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(dos_fopen("MISSING.DAT", "rb"), nullptr);
    // Blanks alone leave an empty name once trimmed, which must open nothing.
    EXPECT_EQ(dos_fopen("   ", "rb"), nullptr);
}

// This needs a file system that keeps a.dat and A.DAT apart. With no exact match the choice
// follows byte order: "A" (0x41) sorts before "a" (0x61), so a.DAT gives A.DAT.
TEST(DosNames, ExactSpellingWins) {
    TestDir dir;
    write_file("a.dat", "lower");
    write_file("A.DAT", "upper");
    EXPECT_EQ(resolve_dos_name("A.DAT"), "A.DAT");
    EXPECT_EQ(resolve_dos_name("a.dat"), "a.dat");
    EXPECT_EQ(resolve_dos_name("a.DAT"), "A.DAT");  // first in name order
}

TEST(Command, CopyReplacesTheTargetUnderAnyCase) {
    TestDir dir;
    VirtualPc pc(kEgaVariant);
    write_file("sample.dat", "traces");
    write_file("output.dat", "old");
    EXPECT_EQ(run_command(pc, "\\command.com", "/ccopy SAMPLE.DAT  OUTPUT.DAT"), 0);
    EXPECT_EQ(read_file("output.dat"), "traces");
    // The copy must land in the existing output.dat; taking the typed spelling would leave a
    // second file beside it on a case-sensitive disk.
    EXPECT_FALSE(fs::exists("OUTPUT.DAT"));
    EXPECT_EQ(run_command(pc, "\\COMMAND.COM", "/ccopy sample.dat new.dat"), 0);
    EXPECT_EQ(read_file("new.dat"), "traces");
    fs::create_directory("keep");
    // A directory as target receives the file under its source name.
    EXPECT_EQ(run_command(pc, "C:\\command.com", "/Ccopy /b sample.dat keep"), 0);
    EXPECT_EQ(read_file("keep/sample.dat"), "traces");
}

TEST(Command, PathsFromTheRootAreNamesAndSwitchesAreNot) {
    TestDir dir;
    VirtualPc pc(kEgaVariant);
    write_file("in.dat", "traces");
    fs::create_directory("sub");
    // The absolute path begins with a slash, as a switch does, and holds a "-" further on;
    // splitting words at either would break the name.
    const std::string root_path = (fs::current_path() / "sub" / "my_out-1.dat").string();
    // A slash and one letter (or "-" and a letter) is a switch; a longer
    // word from "/" is a file.
    EXPECT_EQ(run_command(pc, "\\command.com", "/ccopy /b in.dat /-y " + root_path + " /v"), 0);
    EXPECT_EQ(read_file("sub/my_out-1.dat"), "traces");
    EXPECT_EQ(run_command(pc, "\\command.com", "/ccopy " + root_path + " /a sub/two.dat"), 0);
    EXPECT_EQ(read_file("sub/two.dat"), "traces");
}

TEST(Command, FailedCopiesSayHowTheyFailedAndLoseNothing) {
    TestDir dir;
    VirtualPc pc(kEgaVariant);
    write_file("in.dat", "data");
    EXPECT_NE(run_command(pc, "\\command.com", "/ccopy missing.dat out.dat"), 0);
    EXPECT_FALSE(fs::exists("out.dat"));
    // Both names resolve to one file, so opening the target for writing before comparing them
    // would empty the source.
    EXPECT_NE(run_command(pc, "\\command.com", "/ccopy in.dat IN.DAT"), 0);
    EXPECT_EQ(read_file("in.dat"), "data");
    EXPECT_NE(run_command(pc, "\\command.com", "/ccopy in.dat"), 0);
    EXPECT_NE(run_command(pc, "\\command.com", "/ccopy in.dat no/such/dir/x.dat"), 0);
    // A named pipe (like a device) is not replaced by a file of its name.
    ASSERT_EQ(::mkfifo("pipe", 0644), 0);
    EXPECT_NE(run_command(pc, "\\command.com", "/ccopy in.dat pipe"), 0);
    EXPECT_TRUE(fs::is_fifo("pipe"));
    // Only in.dat and the pipe may remain; a temporary file from a failed copy would raise the
    // count to 3.
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2)
        << "no scratch left behind";
}

TEST(Command, NamesNeverReachAShell) {
    TestDir dir;
    VirtualPc pc(kEgaVariant);
    write_file("in.dat", "data");
    // A shell would expand ${IFS} to blanks and run both touch commands. Without blanks the target
    // is a single word here, and must become a file of exactly that name.
    EXPECT_EQ(
        run_command(pc, "\\command.com", "/ccopy in.dat x$(touch${IFS}pwned);touch${IFS}pwned2"),
        0);
    EXPECT_TRUE(fs::exists("x$(touch${IFS}pwned);touch${IFS}pwned2"));
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists("pwned2"));
}

// The result tells three cases apart: 0 for a command carried out, 1 for one not known (dir), and
// -1 when the program is not command.com or the arguments lack /c. Echo off must leave the screen
// as it is.
TEST(Command, ClsEchoAndOthers) {
    VirtualPc pc(kEgaVariant);
    pc.set_cursor(4, 4);
    pc.write("menu");
    EXPECT_EQ(run_command(pc, "\\command.com", "/cecho off"), 0);
    EXPECT_EQ(pc.cell(4, 4).ch, 'm');
    EXPECT_EQ(run_command(pc, "\\command.com", "/ccls"), 0);
    EXPECT_EQ(pc.cell(4, 4).ch, ' ');
    EXPECT_EQ(pc.cursor_row(), 0);
    EXPECT_EQ(pc.cursor_col(), 0);
    EXPECT_EQ(run_command(pc, "\\command.com", "/cdir"), 1);
    EXPECT_EQ(run_command(pc, "\\bin\\sh", "/ccls"), -1);
    EXPECT_EQ(run_command(pc, "\\command.com", "cls"), -1);
}
