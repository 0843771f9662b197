// The manual (docs/) against the programs it describes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tools/cli/options.h"
#include "tools/synth/options.h"
#include "tremo/control/card.h"

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::run_program;
using testsupport::TempDir;

namespace {

const std::string kDocs = DOCS_DIR;
const std::string kBin = BIN_DIR;

std::string card_page_path(const std::string& name) {
    return kDocs + "/cards/" + name + ".md";
}

// The first line of a page: "# WORD: purpose".
std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

std::vector<fs::path> pages_in(const std::string& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(kDocs + "/" + folder))
        if (e.path().extension() == ".md") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<fs::path> all_markdown() {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(kDocs))
        if (e.path().extension() == ".md") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// The data-card words tremo's operations compare the first word of a card
// with, found in the sources: firstword("VELF") and the table of *SORT's
// data cards.
std::set<std::string> data_card_words() {
    std::set<std::string> words;
    // A data card is recognised by firstword("X") on the reader's current
    // card or by card.is("X") on a card value.
    const std::regex call(R"re((?:firstword|\.is)\("([A-Za-z_]+)"\))re");
    const std::regex table(R"re(names\[\]\s*=\s*\{([^}]*)\})re");
    const std::regex quoted(R"re("([A-Za-z_]+)")re");
    for (const auto& e : fs::recursive_directory_iterator(std::string(SOURCE_DIR) + "/tremo")) {
        if (e.path().extension() != ".cpp") continue;
        const std::string src = read_file(e.path().string());
        for (std::sregex_iterator m(src.begin(), src.end(), call), end; m != end; ++m)
            words.insert((*m)[1]);
        for (std::sregex_iterator t(src.begin(), src.end(), table), end; t != end; ++t) {
            const std::string list = (*t)[1];
            for (std::sregex_iterator q(list.begin(), list.end(), quoted); q != end; ++q)
                words.insert((*q)[1]);
        }
    }
    return words;
}

struct HelpRun {
    int status;
    std::string out;
};

HelpRun run_in(const std::string& program, const std::vector<std::string>& args,
               const std::string& cwd = fs::temp_directory_path().string()) {
    auto r = run_program(kBin + "/" + program, args, cwd);
    return {r.status, r.out};
}

}  // namespace

// Every operation card of the reader's card table has a page and a
// `tremo --help CARD` that prints it; a card without a page must be one that
// no operation of this build accepts.
TEST(CardPages, EveryCardOfTheReaderHasItsPage) {
    TempDir dir;
    ASSERT_EQ(
        run_program(kBin + "/synth", {"--out", "survey.dat", "--shots", "2"}, dir.path().string())
            .status,
        0);
    int documented = 0;
    for (int k = INPF; k < END; ++k) {
        const std::string word = defcard_word(static_cast<def_cardtype>(k));
        if (word.empty()) continue;  // the planner's own temporary output
        const std::string name = word.substr(1);
        if (!fs::exists(card_page_path(name))) {
            // Not documented: then the deck reader must refuse it.
            testsupport::write_file(dir.file("probe.dck"),
                                    ">>START\n*INPF survey.dat\n" + word + "\n>>END\n");
            auto r = run_program(kBin + "/tremo", {"probe.dck", "probe.lst"}, dir.path().string());
            EXPECT_EQ(r.status, 1) << word << " is accepted but has no page " << name << ".md";
            EXPECT_NE(read_file(dir.file("probe.lst")).find("strange cardtype"), std::string::npos)
                << word << " is accepted but has no page " << name << ".md";
            continue;
        }
        ++documented;
        const std::string page = read_file(card_page_path(name));
        EXPECT_EQ(first_line(page).rfind("# " + word + ": ", 0), 0u) << name;
        for (const std::string& asked : {word, name}) {
            HelpRun r = run_in("tremo", {"--help", asked});
            EXPECT_EQ(r.status, 0) << asked;
            EXPECT_EQ(r.out, page) << "tremo --help " << asked;
        }
    }
    EXPECT_GE(documented, 20);
    // >>START and >>END belong to the deck as a whole.
    const std::string deck = read_file(kDocs + "/deck.md");
    EXPECT_NE(deck.find(">>START"), std::string::npos);
    EXPECT_NE(deck.find(">>END"), std::string::npos);
}

TEST(CardPages, EveryDataCardHasItsPage) {
    const auto words = data_card_words();
    EXPECT_TRUE(words.count("VELF") && words.count("PTRN") && words.count("GATE"))
        << "the scan of the sources found too little";
    for (const std::string& w : words) {
        std::string upper = w;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        ASSERT_TRUE(fs::exists(card_page_path(upper))) << "no page for data card " << upper;
        EXPECT_EQ(first_line(read_file(card_page_path(upper))).rfind("# " + upper + ": ", 0), 0u);
        HelpRun r = run_in("tremo", {"--help", w});
        EXPECT_EQ(r.status, 0) << w;
        EXPECT_EQ(r.out, read_file(card_page_path(upper))) << "tremo --help " << w;
    }
}

TEST(CardPages, UnknownCardIsRefused) {
    HelpRun r = run_in("tremo", {"--help", "NOSUCH"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("no card \"NOSUCH\""), std::string::npos) << r.out;
}

// `tremo --help` and `tremo -h`: the program's page, then one line per card
// page with the purpose its first line states.  (`tremo` alone asks for its
// files.)
TEST(ProgramHelp, TremoListsEveryCard) {
    const std::string page = read_file(kDocs + "/programs/tremo.md");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"-h"}}) {
        HelpRun r = run_in("tremo", args);
        EXPECT_EQ(r.status, 0);
        ASSERT_EQ(r.out.rfind(page, 0), 0u) << "the page comes first";
        const std::string list = r.out.substr(page.size());
        int lines = 0;
        for (const fs::path& p : pages_in("cards")) {
            const std::string head = first_line(read_file(p.string()));
            const size_t colon = head.find(": ");
            const std::string word = head.substr(2, colon - 2);
            const std::string purpose = head.substr(colon + 2);
            std::regex line(
                "\n    " + std::regex_replace(word, std::regex(R"([*])"), R"(\*)") + " +" +
                std::regex_replace(purpose, std::regex(R"([.*+?()\[\]{}|^$\\])"), R"(\$&)") + "\n");
            EXPECT_TRUE(std::regex_search(list, line)) << word;
            ++lines;
        }
        EXPECT_EQ(std::count(list.begin(), list.end(), '\n') >= lines, true);
    }
}

// Every other program page: `PROGRAM --help` prints the page as it stands and
// exits 0.
TEST(ProgramHelp, EveryProgramPrintsItsPage) {
    int programs = 0;
    for (const fs::path& p : pages_in("programs")) {
        const std::string name = p.stem().string();
        if (name == "tremo") continue;
        ASSERT_TRUE(fs::exists(kBin + "/" + name)) << "no program " << name << " in the build";
        HelpRun r = run_in(name, {"--help"});
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.out, read_file(p.string())) << name << " --help";
        ++programs;
    }
    EXPECT_GE(programs, 4);
    // The CGA build of qlook prints the qlook page.
    HelpRun r = run_in("qlook-cga", {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, read_file(kDocs + "/programs/qlook.md"));
}

// synth's option table is what its parser reads; the page shows it as the
// table's own help text, so the two cannot drift apart.
TEST(ProgramHelp, SynthPageShowsTheOptionTable) {
    const std::string page = read_file(kDocs + "/programs/synth.md");
    const std::string options = seis::cli::help_text("", seis::synth::kSynthOptions);
    const std::string body = options.substr(options.find("  --"));
    EXPECT_NE(page.find(body), std::string::npos)
        << "docs/programs/synth.md must hold, in a fenced block, exactly:\n"
        << body;
}

// Every option in a tool's option table (found in its source) is on its page.
TEST(ProgramHelp, EveryToolOptionIsOnItsPage) {
    const std::regex option(R"re(Option\{\s*"([a-z0-9-]+)")re");
    const std::pair<const char*, const char*> tools[] = {
        {"tools/plot/main.cpp", "plot"},
        {"tools/synth/options.h", "synth"},
    };
    for (const auto& [source, program] : tools) {
        const std::string src = read_file(std::string(SOURCE_DIR) + "/" + source);
        const std::string page = read_file(kDocs + "/programs/" + program + ".md");
        int n = 0;
        for (std::sregex_iterator m(src.begin(), src.end(), option), end; m != end; ++m, ++n)
            EXPECT_NE(page.find("--" + (*m)[1].str()), std::string::npos)
                << "--" << (*m)[1] << " of " << program << " is not on its page";
        EXPECT_GE(n, 10) << source;
    }
}

// The man pages made at build time: one per program page, with the page's
// name and purpose; tremo's carries every card.
TEST(ManPages, OnePerProgram) {
    for (const fs::path& p : pages_in("programs")) {
        const std::string name = p.stem().string();
        const std::string man = read_file(std::string(MAN_DIR) + "/" + name + ".1");
        ASSERT_FALSE(man.empty()) << name;
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_NE(man.find(".TH " + upper + " 1"), std::string::npos) << name;
        EXPECT_NE(man.find(".SH NAME\n" + name + " \\- "), std::string::npos) << name;
        if (name == "tremo") {
            for (const fs::path& c : pages_in("cards"))
                EXPECT_NE(
                    man.find(".SS \"" +
                             first_line(read_file(c.string()))
                                 .substr(2, first_line(read_file(c.string())).find(": ") - 2)),
                    std::string::npos)
                    << c.stem();
        }
    }
}

// docgen holds every page to its first-line rule and stops the build.
TEST(ManPages, DocgenRefusesAPageThatBreaksTheRule) {
    TempDir dir;
    struct Case {
        const char* file;
        const char* text;
        const char* kind;
    };
    const Case cases[] = {
        {"NMOT.md", "NMOT moveout\n", "--cards"},
        {"NMOT.md", "# *STAK: stacking\n", "--cards"},
        {"VELF.md", "# VELF:\n", "--cards"},
        {"kelda.md", "# *kelda: velocity scan\n", "--programs"},
        {"plot.md", "# plot: pictures", "--programs"},
    };
    for (const Case& c : cases) {
        testsupport::write_file(dir.file(c.file), c.text);
        auto r = run_program(DOCGEN_BIN, {"embed", dir.file("out.cpp"), c.kind, dir.file(c.file)},
                             dir.path().string());
        EXPECT_EQ(r.status, 1) << c.text;
        EXPECT_NE(r.out.find(c.file), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(dir.file("out.cpp"))) << c.text;
    }
    testsupport::write_file(dir.file("DCON.md"), "# *DCON: deconvolution\n\nText.\n");
    auto r = run_program(DOCGEN_BIN, {"embed", dir.file("out.cpp"), "--cards", dir.file("DCON.md")},
                         dir.path().string());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(read_file(dir.file("out.cpp")).find("\"DCON\", \"*DCON\""), std::string::npos);
}

// Every complete deck of the manual (a ```deck block) runs through tremo and
// ends as it says: normally, or with the error its "! Expect error:" line
// names.  A ```kelda block is an answer file that kelda runs to its end.  The
// blocks of one page run in order in one folder, on survey.dat made by synth
// with its defaults, so a later block may read what an earlier one wrote.
TEST(ExampleDecks, RunAsTheManualSays) {
    const std::regex block("```(deck|kelda)\n([^`]*)```");
    int decks = 0, answers = 0;
    for (const fs::path& page : all_markdown()) {
        const std::string text = read_file(page.string());
        std::sregex_iterator m(text.begin(), text.end(), block), end;
        if (m == end) continue;
        TempDir dir;
        ASSERT_EQ(run_program(kBin + "/synth", {"--out", "survey.dat"}, dir.path().string()).status,
                  0);
        int n = 0;
        for (; m != end; ++m) {
            const std::string body = (*m)[2];
            const std::string name = "block" + std::to_string(++n);
            const std::string where = page.filename().string() + ", block " + std::to_string(n);
            if ((*m)[1] == "kelda") {
                auto r = run_program(kBin + "/kelda", {}, dir.path().string(), body);
                EXPECT_EQ(r.status, 0) << where << "\n" << r.out;
                // The second answer names the panel file.
                const size_t a = body.find('\n') + 1;
                const std::string out = body.substr(a, body.find('\n', a) - a);
                // A stacked scan holds, for every group and velocity, one trace
                // per CDP and a separator; the survey is sampled at 2 ms.
                std::vector<std::string> a_lines;
                for (size_t at = 0; at < body.size();) {
                    const size_t nl = body.find('\n', at);
                    a_lines.push_back(body.substr(at, nl - at));
                    at = nl == std::string::npos ? body.size() : nl + 1;
                }
                const int groups = std::stoi(a_lines.at(4));
                const size_t k = groups > 1 ? 6 : 5;  // the increment is asked for more groups
                if (a_lines.at(k + 2) == "1") {
                    const int cdps = std::stoi(a_lines.at(3)) - std::stoi(a_lines.at(2)) + 1;
                    const long velocities = static_cast<long>(a_lines.size() - (k + 3));
                    const long samples = std::stol(a_lines.at(k)) / 2;
                    EXPECT_EQ(fs::file_size(dir.file(out)),
                              static_cast<uintmax_t>(groups * velocities * (cdps + 1) *
                                                     (240 + 2 * samples)))
                        << where;
                }
                ++answers;
                continue;
            }
            testsupport::write_file(dir.file(name + ".dck"), body);
            auto r =
                run_program(kBin + "/tremo", {name + ".dck", name + ".lst"}, dir.path().string());
            const std::string list = read_file(dir.file(name + ".lst"));
            std::smatch expect;
            if (std::regex_search(body, expect, std::regex("! Expect error: ([^\n]*)"))) {
                EXPECT_EQ(r.status, 1) << where;
                EXPECT_NE(list.find(expect[1].str()), std::string::npos)
                    << where << ": expected \"" << expect[1] << "\"\n"
                    << list;
            } else {
                EXPECT_EQ(r.status, 0) << where << "\n" << r.out;
                EXPECT_NE(list.find("Finish Processing."), std::string::npos) << where;
                EXPECT_EQ(list.find("ABORT PROCESSING"), std::string::npos) << where << "\n"
                                                                            << list;
            }
            ++decks;
        }
    }
    EXPECT_GE(decks, 8);
    EXPECT_GE(answers, 1);
}
