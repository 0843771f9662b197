// synth: writes a synthetic raw field file and the deck cards that describe
// it.  Header words written: word# 1 = 0, 2 channels, 6 field file number,
// 8 channel, 15 trace identification (1 live, 2 dead), 55 delay, 58 samples,
// 59 sample interval, 92 SSN; every other word is 0.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/trace_format.h"
#include "help/help.h"
#include "tools/cli/options.h"
#include "tools/synth/cards.h"
#include "tools/synth/options.h"
#include "tools/synth/section.h"
#include "tools/synth/signal.h"
#include "tools/synth/survey.h"

namespace {

using namespace seis;
using namespace seis::synth;

// Files written so far, removed again when the run fails.
std::vector<std::string> g_written;

// Ends the program from any depth, so callers need no error return of their own. In this file
// status 2 marks options or cards that cannot be used and status 1 a file that cannot be created
// or written. The files listed in g_written are deleted first, so a failed run leaves no partial
// set: if the VELF card is refused, the *SORT cards already on disk go too.
[[noreturn]] void fail(const std::string& msg, int status) {
    std::fprintf(stderr, "synth: %s\n", msg.c_str());
    for (const auto& f : g_written) std::remove(f.c_str());
    std::exit(status);
}

// The path joins g_written only after the open succeeds, so fail() does not delete a file this run
// never opened.
void write_text(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) fail("cannot create " + path, 1);
    g_written.push_back(path);
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first in the test so that it runs even after a short write. Its result matters
    // because buffered bytes may reach the disk only at the close.
    if (std::fclose(f) != 0 || !ok) fail("cannot write " + path, 1);
}

// Streams the traces through a large stream buffer; memory does not grow with
// the file.
void write_traces(const Survey& s, const std::string& path, std::FILE* truth) {
    const SurveyParams& p = s.params();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) fail("cannot create " + path, 1);
    g_written.push_back(path);
    // The buffer must outlive the stream's use of it, and setvbuf must come before the first
    // write. Both hold because the vector is a local of this function and the stream is closed
    // before the normal return.
    std::vector<char> iobuffer(4u << 20);
    std::setvbuf(f, iobuffer.data(), _IOFBF, iobuffer.size());

    std::vector<int16_t> samples(static_cast<size_t>(p.samples));
    TraceSynth synth(s);
    // Number of the trace in the whole file, counted from 0 across shots: with 24 channels, shot 2
    // channel 3 has index 2 * 24 + 2 = 50. It advances together with ch and is not reset per shot.
    uint64_t index = 0;
    for (int shot = 0; shot < p.shots; ++shot) {
        for (int ch = 1; ch <= p.channels; ++ch, ++index) {
            TraceTruth t = s.trace(shot, ch);
            // A fresh zeroed header for each trace, so no word carries over from the trace before.
            Header h{};
            word(h, kRecordIndexCode) = kRawFieldData;
            word(h, kChannels) = static_cast<int16_t>(p.channels);
            word(h, kFieldFile) = static_cast<int16_t>(t.ffid);
            word(h, kChannel) = static_cast<int16_t>(ch);
            word(h, kTraceId) = static_cast<int16_t>(t.dead ? kDeadTrace : kLiveTrace);
            word(h, kDelay) = static_cast<int16_t>(p.delay_ms);
            word(h, kSampleCount) = static_cast<int16_t>(p.samples);
            word(h, kSampleInterval) = static_cast<int16_t>(p.interval_us);
            word(h, kSourceSequence) = static_cast<int16_t>(t.ssn);
            synth.build(t, index, samples);
            if (!write_trace(f, h, samples)) {
                std::fclose(f);
                fail("cannot write " + path, 1);
            }
            // The truth line comes from the same TraceTruth that filled the header and the
            // samples, so the table follows the file trace by trace.
            if (truth) {
                std::string line = truth_line(t, s.hormult());
                if (std::fputs(line.c_str(), truth) < 0) fail("cannot write the truth table", 1);
            }
        }
    }
    if (std::fclose(f) != 0) fail("cannot write " + path, 1);
}

}  // namespace

// Order of work: parse, help, section mode, survey parameters, output names, cards, truth heading,
// traces. Whatever can be refused from the options alone is tested before the first file is
// opened.
int main(int argc, char** argv) {
    cli::Args args;
    std::string err;
    if (!args.parse(argc, argv, kSynthOptions, err)) fail(err + " (see --help)", 2);
    if (args.given("help")) {
        // The manual's page; its option list is checked against the table by the tests.
        std::fputs(help::program_help("synth").c_str(), stdout);
        return 0;
    }
    // Section mode has its own parameter reader and writer and returns here; the survey's card and
    // truth outputs are not looked at on this path.
    if (args.given("section")) {
        SectionParams section;
        if (!section_params_from_args(args, section, err)) fail(err, 2);
        const std::string out = args.get("out");
        if (out.empty()) fail("--out is required (see --help)", 2);
        g_written.push_back(out);
        if (!write_section(section, out, err)) fail(err, 1);
        return 0;
    }
    SurveyParams params;
    if (!params_from_args(args, params, err)) fail(err, 2);
    // params_from_args tests each option by itself; Survey::make can still refuse the combination,
    // and its message is reported as an option error.
    auto survey = Survey::make(params, err);
    if (!survey) fail(err, 2);

    std::string out = args.get("out");
    if (out.empty()) fail("--out is required (see --help)", 2);
    // Starts with the trace file, so a card or truth file cannot take its name either. Each new
    // name is compared, as plain text, with the ones accepted before it.
    std::vector<std::string> names{out};
    for (const char* o : {"cards", "truth", "se-cards", "velf-cards"}) {
        if (!args.given(o)) continue;
        std::string n = args.get(o);
        if (n.empty()) fail(std::string("--") + o + " needs a file name", 2);
        for (const auto& m : names)
            if (m == n) fail("two outputs are both named " + n, 2);
        names.push_back(n);
    }

    // Cards first: they are checked against the deck's limits before any
    // trace is written.
    if (args.given("cards")) {
        auto text = sort_cards(*survey, err);
        if (!text) fail(err, 2);
        write_text(args.get("cards"), *text);
    }
    if (args.given("velf-cards")) {
        auto text = velf_cards(*survey, err);
        if (!text) fail(err, 2);
        write_text(args.get("velf-cards"), *text);
    }
    if (args.given("se-cards")) write_text(args.get("se-cards"), se_cards(*survey));

    // Stays null when no table is wanted; write_traces then skips the truth lines.
    std::FILE* truth = nullptr;
    if (args.given("truth")) {
        std::string path = args.get("truth");
        truth = std::fopen(path.c_str(), "wb");
        if (!truth) fail("cannot create " + path, 1);
        g_written.push_back(path);
        if (std::fputs(truth_heading().c_str(), truth) < 0) fail("cannot write " + path, 1);
    }
    write_traces(*survey, out, truth);
    // Closed only after the last trace, and checked, since the final lines may still sit in the
    // stream's buffer.
    if (truth && std::fclose(truth) != 0) fail("cannot write " + args.get("truth"), 1);
    return 0;
}
