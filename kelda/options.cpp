/*
 * Turns the command line into a checked Options and later checks the names of the two extra result
 * files. One table of options serves both the parsing and the help text. parse_options works on
 * the arguments alone and runs before the dialogue; name_clash needs the input and output names,
 * so main calls it once both have been answered and before any result file is opened. Both report
 * through text: a message in err, or a returned string that is empty when all is well.
 */
#include "kelda/options.h"

#include <array>

#include "common/same_file.h"
#include "tools/cli/options.h"

namespace kelda {

namespace {

const char* const kSummary =
    "Usage: kelda [options]  (the file names and scan parameters are asked on standard input)\n"
    "\n"
    "Velocity scan of CDP gathers: for every CDP group and trial velocity of the\n"
    "dialogue, a panel of moveout-corrected (or stacked) traces. With --spectrum or\n"
    "--picks also the semblance of each group over time and a range of velocities,\n"
    "computed on the same moveout with the same stretch mute, and picks from it.\n";

// The default texts repeat the initial values in struct Options (1000, 5000, 50, 20, 100, 0.3,
// 10), so change both together. parse_options asks for each option by the name spelled here.
constexpr std::array kOptions = {
    seis::cli::Option{"help", nullptr, "", "print this text and stop"},
    seis::cli::Option{
        "delay", nullptr, "",
        "account for the recording delay (word# 55): traces move by it first, as *NMOT does "
        "with its delay field, and leave with word# 55 = 0"},
    seis::cli::Option{
        "spectrum", "FILE", "none",
        "velocity spectrum: per CDP group one trace per velocity (word# 1 = 4, word# 12 the "
        "group's first CDP, word# 14 the velocity's number, word# 16 the velocity), samples "
        "semblance x 32767"},
    seis::cli::Option{"vmin", "V", "1000", "lowest velocity of the spectrum, length units per s"},
    seis::cli::Option{"vmax", "V", "5000", "highest velocity of the spectrum (at most 32767)"},
    seis::cli::Option{"vstep", "V", "50", "velocity step of the spectrum"},
    seis::cli::Option{"semblance-window", "MS", "20",
                      "length of the time window the semblance sums over"},
    seis::cli::Option{
        "picks", "FILE", "none",
        "VELF cards for *NMOT picked from the spectrum, one card per CDP group (its middle CDP)"},
    seis::cli::Option{
        "pick-window", "MS", "100",
        "the time axis is cut in windows of this length; each gives at most one pick: its "
        "largest semblance among the traces live there that peaks inside the velocity range "
        "(never at --vmin or --vmax), at the time of the largest stack power where the "
        "semblance is near that largest"},
    seis::cli::Option{"min-semblance", "S", "0.3",
                      "picks of a smaller semblance (0 to 1) are dropped"},
    seis::cli::Option{
        "max-decrease", "PCT", "10",
        "picks conflict when the interval velocity (Dix) between two is not real or falls more "
        "than this percentage below the one above; the weakest of conflicting picks is dropped, "
        "never a stronger one for a weaker"},
};

// The value is read as long long and narrowed only after the range check, so lo and hi must
// themselves fit an int. On failure out keeps its old value and err names the option and its
// range.
bool int_option(const seis::cli::Args& a, const char* name, long long lo, long long hi, int& out,
                std::string& err) {
    long long v = 0;
    if (!seis::cli::to_int(a.get(name), lo, hi, v)) {
        err = std::string("--") + name + " must be an integer from " + std::to_string(lo) + " to " +
              std::to_string(hi);
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

// Works like int_option, but std::to_string prints the limits with six decimals: "from 0.000000 to
// 1.000000".
bool real_option(const seis::cli::Args& a, const char* name, double lo, double hi, double& out,
                 std::string& err) {
    double v = 0;
    if (!seis::cli::to_real(a.get(name), v) || v < lo || v > hi) {
        err = std::string("--") + name + " must be a number from " + std::to_string(lo) + " to " +
              std::to_string(hi);
        return false;
    }
    out = v;
    return true;
}

}  // namespace

// On false, o may already be partly filled and must not be used.
bool parse_options(int argc, const char* const* argv, Options& o, std::string& err) {
    seis::cli::Args a;
    if (!a.parse(argc, argv, kOptions, err)) return false;
    o.help = a.given("help");
    o.delay = a.given("delay");
    // Copied only when given: an empty name is what wants_spectrum and name_clash take as "not
    // wanted", while the table's default text is "none".
    if (a.given("spectrum")) o.spectrum = a.get("spectrum");
    if (a.given("picks")) o.picks = a.get("picks");
    // An empty name that was given would look the same as an option left out, and the run would
    // end without the file asked for.
    if ((a.given("spectrum") && o.spectrum.empty()) || (a.given("picks") && o.picks.empty())) {
        err = "--spectrum and --picks need a file name";
        return false;
    }
    // The chain stops at the first bad value, so err holds that option's message. The lower limit
    // of 1 for vstep also keeps the division below from dividing by zero.
    if (!int_option(a, "vmin", 1, 32767, o.vmin, err) ||
        !int_option(a, "vmax", 1, 32767, o.vmax, err) ||
        !int_option(a, "vstep", 1, 32767, o.vstep, err) ||
        !int_option(a, "semblance-window", 0, 10000, o.semblance_ms, err) ||
        !int_option(a, "pick-window", 1, 100000, o.pick_window_ms, err) ||
        !real_option(a, "min-semblance", 0, 1, o.min_semblance, err) ||
        !real_option(a, "max-decrease", 0, 100, o.max_decrease, err))
        return false;
    if (o.vmax < o.vmin) {
        err = "--vmax must not be below --vmin";
        return false;
    }
    // Both ends count, and a last partial step is dropped: the defaults give 4000 / 50 + 1 = 81
    // velocities, while 1000 to 1120 by 50 gives 3.
    if ((o.vmax - o.vmin) / o.vstep + 1 > 2000) {
        err = "the spectrum would have more than 2000 velocities";
        return false;
    }
    // Compares the spelling only; both names are empty when neither option is given, hence the
    // first test.
    if (!o.spectrum.empty() && o.spectrum == o.picks) {
        err = "--spectrum and --picks name the same file";
        return false;
    }
    return true;
}

namespace {
// " NAME" when `other` spells the file differently from `name`.
std::string other_spelling(const std::string& name, const std::string& other) {
    return name == other ? "" : " " + other;
}
}  // namespace

// The returned message starts with its own newline and is complete, as main prints it unchanged
// before ending the run. Clashes between names are reported ahead of protected files.
std::string name_clash(const Options& o, const std::string& input, const std::string& output) {
    for (const std::string* name : {&o.spectrum, &o.picks}) {
        if (name->empty()) continue;
        if (seis::same_file(*name, input))
            return "\nERROR: " + *name + " is the input file" + other_spelling(*name, input) + "!";
        if (seis::same_file(*name, output))
            return "\nERROR: " + *name + " is the output file" + other_spelling(*name, output) +
                   "!";
    }
    // Catches two spellings of one file, such as "p.txt" and "./p.txt", which the text comparison
    // in parse_options lets through.
    if (!o.spectrum.empty() && !o.picks.empty() && seis::same_file(o.spectrum, o.picks))
        return "\nERROR: --spectrum " + o.spectrum + " and --picks " + o.picks +
               " name the same file!";
    // An existing file its owner protected is not replaced.
    for (const std::string* name : {&o.spectrum, &o.picks}) {
        if (name->empty()) continue;
        const std::string why = seis::protected_output(*name, false);
        if (!why.empty()) return "\nERROR: " + why + "!";
    }
    return {};
}

std::string options_help() {
    return seis::cli::help_text(kSummary, kOptions);
}

}  // namespace kelda
