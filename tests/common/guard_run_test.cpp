// Every program against one file under two names, and against outputs their
// owners protected.  Each case runs the program as a child in a folder of
// its own; a refusal must end with status 1, name both files (or say why),
// and leave every file of the folder byte for byte as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/frame_support.h"
#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::write_file;

// The folder's regular files and their bytes, but for what a run may always
// write: tremo's list file and qlook's screen snapshots.
std::map<std::string, std::string> contents(const fs::path& dir) {
    // Maps each relative path to the file's bytes. A changed mode or owner does not show in it.
    std::map<std::string, std::string> m;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        // is_regular_file follows a link to what it points at, so links need a test of their own.
        // run.dck is left out because the tremo cases write it after the first look has been
        // taken.
        if (!e.is_regular_file() || e.is_symlink() || n == "run.lst" || n == "run.dck" ||
            n.rfind("snap-", 0) == 0)
            continue;
        m[fs::relative(e.path(), dir).string()] = read_file(e.path().string());
    }
    return m;
}

// The names of the files made, lost or changed between two looks.
std::string changes(const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& after) {
    // A lost or altered file gives its name, a new one its name after a plus: if b changes and c
    // appears, the text is " b +c". No difference gives the empty string the tests expect.
    std::string names;
    for (const auto& [name, bytes] : before) {
        const auto it = after.find(name);
        if (it == after.end() || it->second != bytes) names += " " + name;
    }
    for (const auto& [name, bytes] : after)
        if (!before.count(name)) names += " +" + name;
    return names;
}

// The spellings of `name` (a file of the folder): ./x, sub/../x, the
// absolute path, a symbolic link and, when the file exists, a hard link.
std::vector<std::string> spellings(const TempDir& dir, const std::string& name) {
    // sub has to exist, since the system looks it up before it goes back through the two dots.
    fs::create_directories(dir.file("sub"));
    std::vector<std::string> s = {"./" + name, "sub/../" + name, dir.file(name)};
    // The link holds the bare name, which is resolved from the folder the link lies in. It is made
    // even when the file does not exist yet, as for run.dck, and then dangles until the program
    // step writes the deck. A second call for the same name in one folder would throw, as the link
    // is there already.
    fs::create_symlink(name, dir.file("sym-" + name));
    s.push_back("sym-" + name);
    // A hard link needs an existing file, so run.dck gets four spellings and the targets that
    // inputs() makes get five.
    if (fs::exists(dir.file(name))) {
        fs::create_hard_link(dir.file(name), dir.file("hard-" + name));
        s.push_back("hard-" + name);
    }
    return s;
}

// Reduces the result to status and text, so the tables can treat qlook like the other programs.
RunResult qlook(const TempDir& dir, const std::vector<std::string>& args) {
    const auto r = frametest::qlook(dir.path().string(), "Esc", args);
    return {r.status, r.out};
}

// The child gets the test's folder, to which the relative names in arguments, decks and input text
// refer.
RunResult run(const char* bin, const TempDir& dir, const std::vector<std::string>& args,
              const std::string& input = "") {
    return testsupport::run_program(bin, args, dir.path().string(), input);
}

// One program's way to write over `target`, given a spelling of it.
struct Program {
    const char* name;
    std::string target;  // the file the spellings name
    std::function<RunResult(const TempDir&, const std::string&)> run;
    std::string other;  // the name the message gives the other file
};

// A CDP file, a trace file named like SEG-Y for export, and a SEG-Y file
// made from it for import.
void inputs(const TempDir& dir) {
    frametest::write_cdp_file(dir.file("in.dat"), {10, 10, 11, 12, 20});
    fs::copy_file(dir.file("in.dat"), dir.file("t.sgy"));
    // in.sgy comes from seisconv itself, so the import cases depend on a working export. ASSERT_EQ
    // returns from the function it stands in, which has to return void for that.
    const RunResult r = run(SEISCONV_BIN, dir, {"export", "in.dat", "-o", "in.sgy"});
    ASSERT_EQ(r.status, 0) << r.out;
    // Gives the case that aims --cards at the -o file an existing target, and so a hard link among
    // its spellings.
    write_file(dir.file("out.dat"), "an earlier output\n");
}

// Each entry puts the spelling where its program takes an output name and uses the plain name for
// the file it collides with.
std::vector<Program> programs() {
    // The output name travels inside the deck, so the deck is written anew for each spelling.
    auto tremo = [](const TempDir& dir, const std::string& out) {
        write_file(dir.file("run.dck"), ">>START\n*INPF in.dat\n*OUTF " + out + "\n>>END\n");
        return run(TREMO_BIN, dir, {"run.dck", "run.lst"});
    };
    // Here the list file is aimed at the deck itself. contents() skips run.dck, so the deck's
    // bytes are compared in this step instead.
    auto tremo_list = [](const TempDir& dir, const std::string& list) {
        const std::string deck = ">>START\n*INPF in.dat\n*OUTF o.dat\n>>END\n";
        write_file(dir.file("run.dck"), deck);
        RunResult r = run(TREMO_BIN, dir, {"run.dck", list});
        EXPECT_EQ(read_file(dir.file("run.dck")), deck) << list;
        return r;
    };
    return {
        {"tremo output", "in.dat", tremo, "the input file in.dat of the run"},
        {"tremo list", "run.dck", tremo_list, "is the control deck \"run.dck\""},
        {"qlook e", "in.dat",
         [](const TempDir& dir, const std::string& out) {
             return qlook(dir, {"e", "in.dat", out});
         },
         "is the input file in.dat"},
        {"qlook f", "in.dat",
         [](const TempDir& dir, const std::string& out) {
             return qlook(dir, {"f", "in.dat", out, "10", "60", "0", "10", "12"});
         },
         "is the input file in.dat"},
        {"kelda", "in.dat",
         [](const TempDir& dir, const std::string& out) {
             // kelda gets its input and output names as lines of input text, not as arguments.
             return run(KELDA_BIN, dir, {}, "in.dat\n" + out + "\n");
         },
         "is the input file in.dat"},
        {"kelda --spectrum", "in.dat",
         [](const TempDir& dir, const std::string& out) {
             // panels.dat is a new name, so only the spectrum file collides. If the refused run
             // left a panels.dat behind, changes() would show " +panels.dat".
             return run(KELDA_BIN, dir, {"--spectrum", out}, "in.dat\npanels.dat\n");
         },
         "is the input file in.dat"},
        {"seisconv import -o", "in.sgy",
         [](const TempDir& dir, const std::string& out) {
             return run(SEISCONV_BIN, dir, {"import", "in.sgy", "-o", out});
         },
         "is the input in.sgy"},
        {"seisconv import --cards", "in.sgy",
         [](const TempDir& dir, const std::string& cards) {
             // -o names a file that does not exist, so the cards are the only collision.
             return run(SEISCONV_BIN, dir, {"import", "in.sgy", "--cards", cards, "-o", "new.dat"});
         },
         "is the input in.sgy"},
        {"seisconv import --cards over -o", "out.dat",
         [](const TempDir& dir, const std::string& cards) {
             // The collision is between two outputs here: out.dat is no input of the run, but its
             // earlier bytes must survive.
             return run(SEISCONV_BIN, dir, {"import", "in.sgy", "-o", "out.dat", "--cards", cards});
         },
         "is the output out.dat"},
        {"seisconv export", "t.sgy",
         [](const TempDir& dir, const std::string& out) {
             return run(SEISCONV_BIN, dir, {"export", "t.sgy", "-o", out});
         },
         "is the input t.sgy"},
        {"plot", "in.dat",
         [](const TempDir& dir, const std::string& out) {
             return run(PLOT_BIN, dir, {"--in", "in.dat", "--out", out});
         },
         "is the trace file in.dat"},
    };
}

TEST(Guard, EverySpellingOfAnInputIsRefusedByEveryProgram) {
    for (const Program& p : programs()) {
        // The links can be made only once in a folder, so each program gets a fresh one. Its
        // spellings then run there one after the other, which relies on a refused run changing
        // nothing.
        TempDir dir;
        inputs(dir);
        for (const std::string& s : spellings(dir, p.target)) {
            // Taken after spellings() has made its links, so that the hard link does not count as
            // a new file.
            const auto before = contents(dir.path());
            const RunResult r = p.run(dir, s);
            EXPECT_EQ(r.status, 1) << p.name << " " << s << "\n" << r.out;
            // The message has to repeat the name as it was given, such as sub/../in.dat, beside
            // the plain name of the file it hits.
            EXPECT_NE(r.out.find(s), std::string::npos) << p.name << " " << s << "\n" << r.out;
            EXPECT_NE(r.out.find(p.other), std::string::npos) << p.name << " " << s << "\n"
                                                              << r.out;
            // Catches an overwritten target and also a file made before the refusal. Damage to a
            // target with a hard link shows under both names.
            EXPECT_EQ(changes(before, contents(dir.path())), "") << p.name << " " << s;
            EXPECT_FALSE(fs::exists(dir.file("new.dat"))) << p.name << " " << s;
        }
    }
}

// Two outputs of one run that are one file not yet made.
TEST(Guard, TwoNewOutputsSpelledDifferently) {
    // new.dat does not exist, so there is no file whose identity could be compared: the programs
    // have to tell from the paths that both lead to one place.
    TempDir dir;
    inputs(dir);
    fs::create_directories(dir.file("sub"));
    const RunResult seisconv =
        run(SEISCONV_BIN, dir, {"import", "in.sgy", "--cards", "./new.dat", "-o", "new.dat"});
    EXPECT_EQ(seisconv.status, 1) << seisconv.out;
    EXPECT_NE(seisconv.out.find("the cards ./new.dat is the output new.dat"), std::string::npos)
        << seisconv.out;
    const RunResult kelda =
        run(KELDA_BIN, dir, {"--spectrum", "sub/../new.dat"}, "in.dat\nnew.dat\n");
    EXPECT_EQ(kelda.status, 1) << kelda.out;
    EXPECT_NE(kelda.out.find("sub/../new.dat is the output file new.dat"), std::string::npos)
        << kelda.out;
    // Two output lines name one file, the second by its absolute path. The refusal quotes the
    // first spelling.
    write_file(dir.file("run.dck"), ">>START\n*INPF in.dat\n*OUTF new.dat\n*EDRV\n*OUTF " +
                                        dir.file("new.dat") + "\n>>END\n");
    const RunResult tremo = run(TREMO_BIN, dir, {"run.dck", "run.lst"});
    EXPECT_EQ(tremo.status, 1) << tremo.out;
    EXPECT_NE(tremo.out.find("is named twice in the run (as new.dat)"), std::string::npos)
        << tremo.out;
    // Covers all three runs at once: each refusal must come before an output is created.
    EXPECT_FALSE(fs::exists(dir.file("new.dat")));
}

}  // namespace

// An output whose mode has no write bit for its owner, or that belongs to
// another user, is refused by every program, also when the superuser runs
// it; --replace-protected lets tremo and seisconv replace it.
TEST(Guard, ProtectedOutputsAreRefusedByEveryProgram) {
    struct Case {
        const char* name;
        std::string output;
        // The second argument carries --replace-protected for the second run; programs without
        // that option ignore it.
        std::function<RunResult(const TempDir&, const std::vector<std::string>&)> run;
        // Ends in a space when the reason follows it in the message; otherwise it is the whole
        // text to look for.
        std::string refusal;  // after the output's name and the reason
        bool may_replace;     // takes --replace-protected
    };
    const std::vector<Case> cases = {
        {"tremo", "out.dat",
         [](const TempDir& dir, const std::vector<std::string>& extra) {
             write_file(dir.file("run.dck"), ">>START\n*INPF in.dat\n*OUTF out.dat\n>>END\n");
             std::vector<std::string> args = extra;
             args.insert(args.end(), {"run.dck", "run.lst"});
             return run(TREMO_BIN, dir, args);
         },
         "Output file out.dat ", true},
        {"seisconv import", "out.dat",
         [](const TempDir& dir, const std::vector<std::string>& extra) {
             std::vector<std::string> args = {"import", "in.sgy", "-o", "out.dat"};
             args.insert(args.end(), extra.begin(), extra.end());
             return run(SEISCONV_BIN, dir, args);
         },
         "seisconv: out.dat ", true},
        {"seisconv export", "out.sgy",
         [](const TempDir& dir, const std::vector<std::string>& extra) {
             std::vector<std::string> args = {"export", "in.dat", "-o", "out.sgy"};
             args.insert(args.end(), extra.begin(), extra.end());
             return run(SEISCONV_BIN, dir, args);
         },
         "seisconv: out.sgy ", true},
        {"kelda", "out.dat",
         [](const TempDir& dir, const std::vector<std::string>&) {
             return run(KELDA_BIN, dir, {}, "in.dat\nout.dat\n");
         },
         "ERROR: Output file out.dat ", false},
        {"kelda --picks", "picks.dck",
         [](const TempDir& dir, const std::vector<std::string>&) {
             // new.dat is an unprotected output, so the refusal must come from the picks file, and
             // new.dat must not be made either.
             return run(KELDA_BIN, dir, {"--picks", "picks.dck"}, "in.dat\nnew.dat\n");
         },
         "ERROR: picks.dck ", false},
        {"qlook", "out.dat",
         [](const TempDir& dir, const std::vector<std::string>&) {
             // This message gives no reason, so the same text is expected for both kinds of
             // protection.
             return qlook(dir, {"f", "in.dat", "out.dat", "10", "60", "0", "10", "12"});
         },
         "Error: The input file cannot be copied to out.dat.", false},
        {"plot", "out.png",
         [](const TempDir& dir, const std::vector<std::string>&) {
             return run(PLOT_BIN, dir, {"--in", "in.dat", "--out", "out.png"});
         },
         "plot: out.png ", false},
    };
    const std::string old = "an earlier output\n";
    for (const Case& c : cases) {
        for (const char* why : {"is write-protected", "belongs to another user"}) {
            TempDir dir;
            inputs(dir);
            const std::string out = dir.file(c.output);
            write_file(out, old);
            // The first letter tells the two reasons apart: "belongs" starts with b, "is" does
            // not.
            const bool foreign = why[0] == 'b';
            // Giving a file away normally needs the superuser, so elsewhere this kind is reported
            // and skipped. A group of -1 leaves the group as it is.
            if (foreign && ::chown(out.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) != 0) {
                std::printf("%s: cannot give a file to another user here\n", c.name);
                continue;
            }
            if (!foreign) {
                // 0444 clears every write bit. The superuser could still open such a file for
                // writing, so a failed open cannot be what refuses it there.
                ASSERT_EQ(::chmod(out.c_str(), 0444), 0);
            }
            const auto before = contents(dir.path());
            const RunResult r = c.run(dir, {});
            // For seisconv import this makes "seisconv: out.dat is write-protected"; the qlook
            // text ends in a full stop and stays as it is.
            const std::string expected = c.refusal + (c.refusal.back() == ' ' ? why : "");
            EXPECT_EQ(r.status, 1) << c.name << " " << why << "\n" << r.out;
            EXPECT_NE(r.out.find(expected), std::string::npos) << c.name << " " << why << "\n"
                                                               << r.out;
            EXPECT_EQ(changes(before, contents(dir.path())), "") << c.name << " " << why;
            EXPECT_FALSE(fs::exists(dir.file("new.dat"))) << c.name;
            if (!c.may_replace) continue;
            // Runs in the same folder, where the refusal must have left the output protected and
            // its old text in place.
            const RunResult replaced = c.run(dir, {"--replace-protected"});
            EXPECT_EQ(replaced.status, 0) << c.name << " " << why << "\n" << replaced.out;
            // Shows that the old text is gone, not that the new contents are right.
            EXPECT_NE(read_file(out), old) << c.name << " " << why;
        }
    }
}
