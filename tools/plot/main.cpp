// plot: draws the traces of a trace file as a PNG picture: variable density
// in grey, optionally wiggles, time down and traces across, with a title line
// naming the file and the record range.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/safe_output.h"
#include "common/same_file.h"
#include "help/help.h"
#include "tools/cli/options.h"
#include "tools/plot/png_file.h"
#include "tools/plot/render.h"
#include "tools/plot/section.h"

namespace {

using namespace seis;
using namespace seis::plot;

const char* const kSummary =
    "Usage: plot --in FILE --out FILE.png [options]\n"
    "\n"
    "Draws the traces of a trace file whose record numbers lie in a range as a\n"
    "greyscale PNG: traces across, time down.  Variable density: amplitude a (sample x\n"
    "gain / clip, limited to +-1) gives grey round(127.5 * (1 - a)), so positive is\n"
    "dark, zero mid grey, negative light.  Too many traces or samples for the size\n"
    "limits are thinned: column c of W shows trace floor(c*N/W), row r of H sample\n"
    "floor(r*S/H).  The title stands at the top (smaller, then in lines, when it is\n"
    "wider than the picture), record numbers under it (a velocity spectrum from kelda:\n"
    "the trial velocities, drawn red-white-blue from no semblance to the clip), time\n"
    "labels (ms) to the right of the plot area.\n";

// Some defaults are words for the help text, such as "from --percentile", and would fail the
// number conversions. Those options must be tested with given() before they are read; the ones
// with a numeric default are read directly, so their defaults must lie within the range checked in
// main().
constexpr std::array kOptions = {
    cli::Option{"help", nullptr, "", "print this text and stop"},
    cli::Option{"in", "FILE", "", "trace file to draw; required"},
    cli::Option{"out", "FILE", "", "PNG file to write; required"},
    cli::Option{"first", "N", "the file's first", "first record number to draw"},
    cli::Option{"last", "N", "the file's last", "last record number to draw"},
    cli::Option{"start", "MS", "the first sample",
                "time window start, ms (record time: word# 55 + i x interval)"},
    cli::Option{"end", "MS", "the last sample", "time window end, ms"},
    cli::Option{
        "colour", "MAP", "grey; rwb for a velocity spectrum",
        "colour map: grey (positive dark) or rwb (positive red, zero white, negative blue)"},
    cli::Option{"gain", "G", "1", "factor applied to every sample before clipping"},
    cli::Option{"clip", "A", "from --percentile", "amplitude drawn full black or white"},
    cli::Option{"percentile", "P", "99",
                "clip at this percentile of the absolute plotted amplitudes (100: the maximum)"},
    cli::Option{"wiggle", nullptr, "",
                "draw wiggle traces, positive lobes filled, over a lightened density"},
    cli::Option{"excursion", "X", "1.5", "wiggle excursion at the clip, in trace spacings"},
    cli::Option{"trace-width", "PX", "4", "pixels per trace when the traces fit the width limit"},
    cli::Option{"width", "PX", "0", "plot area width; 0: traces x trace width"},
    cli::Option{"height", "PX", "0", "plot area height; 0: one row per sample"},
    cli::Option{"max-width", "PX", "2000", "largest plot area width"},
    cli::Option{"max-height", "PX", "1500", "largest plot area height"},
    cli::Option{"font-scale", "F", "2", "size of the 5x7 font in pixels per font dot"},
    cli::Option{"title", "TEXT", "file name, data type, record range", "title line"},
    cli::Option{"no-axis", nullptr, "", "leave out the time labels and the record numbers"},
    cli::Option{"no-records", nullptr, "", "leave out the record numbers along the top"},
};

// Never returns, so code after a failed check can count on good values. Status 2 is for a wrong
// command line, 1 for trouble with the files or the drawing.
[[noreturn]] void fail(const std::string& msg, int status) {
    std::fprintf(stderr, "plot: %s\n", msg.c_str());
    std::exit(status);
}

// Checks a typed value and a table default alike. The limits passed in must fit an int, because
// the result is narrowed without a further test.
int int_arg(const cli::Args& a, const char* name, long long lo, long long hi) {
    long long v = 0;
    if (!cli::to_int(a.get(name), lo, hi, v))
        fail(std::string("--") + name + " must be an integer from " + std::to_string(lo) + " to " +
                 std::to_string(hi),
             2);
    return static_cast<int>(v);
}

// The limits themselves are allowed. Infinite values and nan do not get this far, as to_real()
// refuses them.
double real_arg(const cli::Args& a, const char* name, double lo, double hi) {
    double v = 0;
    if (!cli::to_real(a.get(name), v) || v < lo || v > hi)
        fail(std::string("--") + name + " must be a number from " + std::to_string(lo) + " to " +
                 std::to_string(hi),
             2);
    return v;
}

}  // namespace

// All options and file names are checked before the trace file is loaded, and the picture is
// written last, so a mistake on the command line costs no work and leaves no picture.
int main(int argc, char** argv) {
    seis::install_cleanup_signals("plot");
    cli::Args args;
    std::string err;
    if (!args.parse(argc, argv, kOptions, err)) fail(err + " (see --help)", 2);
    // Comes before the test for --in and --out so that --help works alone, but after parsing, so a
    // wrong option beside it is still an error.
    if (args.given("help")) {
        // The manual's page; its option list is checked against the table by the tests.
        std::fputs(help::program_help("plot").c_str(), stdout);
        return 0;
    }
    std::string in = args.get("in"), out = args.get("out");
    // An empty text means the option was left out or was given as --in= with nothing behind it.
    if (in.empty() || out.empty()) fail("--in and --out are required (see --help)", 2);
    // The picture never replaces the trace file, whatever either is called,
    // nor a picture its owner protected.
    RunFileSet files;
    // Both names must be registered before clash() is asked; an empty answer means there is no
    // conflict.
    files.input("the trace file", in);
    files.output("the picture", out);
    if (const std::string clash = files.clash(); !clash.empty()) fail(clash, 1);
    if (const std::string why = protected_output(out, false); !why.empty()) fail(why, 1);

    PlotRequest req;
    // The optional fields are filled only when the option was typed. An empty field tells the
    // later steps that the user made no choice.
    if (args.given("first")) req.first_record = int_arg(args, "first", -32768, 32767);
    if (args.given("last")) req.last_record = int_arg(args, "last", -32768, 32767);
    // Equal numbers are allowed here and select one record. With only one of the two given there
    // is nothing to compare yet.
    if (req.first_record && req.last_record && *req.first_record > *req.last_record)
        fail("--first must not exceed --last", 2);
    if (args.given("start")) req.start_ms = int_arg(args, "start", -100000, 100000);
    if (args.given("end")) req.end_ms = int_arg(args, "end", -100000, 100000);
    // Unlike the record range, equal times are refused, as a window from 100 to 100 ms has no
    // length.
    if (req.start_ms && req.end_ms && *req.start_ms >= *req.end_ms)
        fail("--start must be below --end", 2);
    // Without the option req.colour keeps its initial value and the choice is not forced to grey.
    if (args.given("colour")) {
        const std::string m = args.get("colour");
        if (m == "grey")
            req.colour = ColourMap::kGrey;
        else if (m == "rwb")
            req.colour = ColourMap::kRedWhiteBlue;
        else
            fail("--colour must be grey or rwb", 2);
    }
    req.records = !args.given("no-records");
    // The range includes negative factors, so a gain of -1 swaps the dark and light sides of the
    // picture.
    req.gain = real_arg(args, "gain", -1e9, 1e9);
    // Amplitudes are divided by the clip, so the lower limit keeps it above zero. When it is not
    // given, choose_clip() has the percentile to work from.
    if (args.given("clip")) req.clip = real_arg(args, "clip", 1e-9, 1e12);
    req.percentile = real_arg(args, "percentile", 0, 100);
    req.wiggle = args.given("wiggle");
    req.excursion = real_arg(args, "excursion", 0, 100);
    req.trace_width = int_arg(args, "trace-width", 1, 1000);
    // Zero is a valid width or height and asks for a size taken from the data; the upper limits
    // and the trace width must be at least 1.
    req.width = int_arg(args, "width", 0, 100000);
    req.height = int_arg(args, "height", 0, 100000);
    req.max_width = int_arg(args, "max-width", 1, 100000);
    req.max_height = int_arg(args, "max-height", 1, 100000);
    req.font_scale = int_arg(args, "font-scale", 1, 16);
    req.axis = !args.given("no-axis");
    // Testing given() rather than an empty text lets --title= ask for an empty title instead of
    // the default one.
    if (args.given("title")) req.title = args.get("title");

    Section section;
    std::string warning;
    // Errors and warnings come back separately: an error ends the program with status 1, while a
    // warning goes to stderr and the picture is still drawn.
    if (!load_section(in, req, section, err, warning)) fail(err, 1);
    if (!warning.empty()) std::fprintf(stderr, "plot: warning: %s\n", warning.c_str());
    // The default title is built from the loaded section, so this has to follow load_section().
    std::string title = req.title ? *req.title : default_title(in, section);
    // The clip is chosen once from the whole section before drawing, so one amplitude scale holds
    // for the entire picture.
    GreyImage img = render(section, req, title, choose_clip(section, req));
    if (!write_png(out, img, err)) fail(err, 1);
    return 0;
}
