// kelda: the velocity-scan program.  Asks for a CDP-gather file, one or more
// groups of CDPs, trial velocities, a record length, a stretch-mute ratio and
// whether to stack, then writes for every group and velocity a panel of
// moveout-corrected (or stacked) traces closed by a separator trace that
// carries the velocity.  Answers come line by line from standard input.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/convert.h"
#include "common/foreign_format.h"
#include "common/parallel.h"
#include "common/safe_output.h"
#include "common/same_file.h"
#include "common/trace_format.h"
#include "dsp/scan_moveout.h"
#include "help/help.h"
#include "kelda/dialog.h"
#include "kelda/input.h"
#include "kelda/options.h"
#include "kelda/scan.h"
#include "kelda/screen.h"
#include "kelda/spectrum.h"

namespace {

// The input stream's buffer (setvbuf keeps a disk block given none of its
// own); static, so that it outlives the stream whatever way the program ends.
char input_buffer[size_t{1} << 20];

using namespace kelda;
using seis::scan::mute_factor;

const char* const kIndent = "                       ";  // 23 blanks

// Program-wide state.
std::string inpf;  // input file name
std::string outf;  // output file name
std::FILE* inp_file = nullptr;
// The scan file, written under a temporary name beside the output and
// renamed over it only when the scan is whole.
seis::SafeOutput out_file;
InputData data;

void close_files() {
    if (inp_file != nullptr) std::fclose(inp_file);
    inp_file = nullptr;
    out_file.discard();
}

// Reports an error and ends the run with exit status 1; an existing output
// stays as it was.
[[noreturn]] void fail(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
    std::printf("\n");
    std::fflush(stdout);
    close_files();
    std::exit(1);
}

// The user ended the dialogue: a quiet end with exit status 0, nothing written.
[[noreturn]] void quit() {
    std::fflush(stdout);
    close_files();
    std::exit(0);
}

std::string ask(const char* prompt) {
    std::fputs(prompt, stdout);
    std::fflush(stdout);
    return read_answer(stdin);
}

// A question whose prompt shows the current value: an empty answer keeps
// it, an answer `parse` does not take ends the run with the message `bad`.
template <typename T, typename Parse>
T ask_value(const char* fmt, T current, Parse parse, const char* bad) {
    char prompt[256];
    std::snprintf(prompt, sizeof prompt, fmt, current);
    const std::string answer = ask(prompt);
    if (answer.empty()) return current;
    const auto v = parse(answer);
    if (!v) fail(bad, answer.c_str());
    return *v;
}

int ask_int(const char* fmt, int current) {
    return ask_value(fmt, current, parse_int16,
                     "\nERROR: \"%s\" is not an integer from -32768 to 32767!");
}

float ask_real(const char* fmt, float current) {
    return ask_value(fmt, current, parse_real, "\nERROR: \"%s\" is not a number!");
}

void banner() {
    cls();
    std::printf("%s%s%s\n", kIndent, "KELDA-OS/2-MSDOS", "  V2.5");
    std::printf("%s%s\n", kIndent, "Velocity Scan Program");
    std::printf("%s%s\n", kIndent, "seisproc project, 1992");
    std::printf("\n     *************************************************************");
    std::printf("\n     *            >>>>>  VELOCITY SCAN ANALYSIS  <<<<<           *");
    std::printf("\n     *                Integer Data Version 10/20/92              *");
    std::printf("\n     *************************************************************");
    gettime(0);
}

// Summary of the input data.
void inform() {
    std::printf("\n***************************************");
    std::printf("\n* Input Data [%12s]|          *", inpf.c_str());
    std::printf("\n* First CDP| %5d                    *", data.cdpfs_data);
    std::printf("\n* Last  CDP| %5d                    *", data.cdpls_data);
    std::printf("\n* Record Length| %5d ms             *", data.record_length_ms());
    std::printf("\n***************************************\n");
}

// Opens the input without waiting: a named pipe or a device is refused at
// once, before anything is read from it.
std::FILE* open_regular(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fail("ERROR: File does not exist!");
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fail("\nERROR: Input data %s is not a plain file!", name.c_str());
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (f == nullptr) {
        ::close(fd);
        fail("ERROR: File does not exist!");
    }
    // Every panel reads the group again from its start: a large buffer
    // makes that a few hundred reads, not one per trace, and keeps the
    // header reads of the CDP table inside it.
    std::setvbuf(f, input_buffer, _IOFBF, sizeof input_buffer);
    return f;
}

void open_input() {
    inpf = ask("\n\nInput CDP-gather data file = ");
    if (inpf.empty()) quit();
    inp_file = open_regular(inpf);
    const FirstHeader first = read_first_header(inp_file, data);
    std::string err = first == FirstHeader::kOk ? cdp_table(inp_file, inpf, data) : "";
    // A SEG-Y, SU or SEG-2 file is named as such, with the command that converts it.
    if (first != FirstHeader::kOk || !err.empty()) {
        const std::string hint = seis::foreign_format_hint(inpf);
        if (!hint.empty()) fail("\nERROR: %s!", hint.c_str());
    }
    switch (first) {
        case FirstHeader::kNoTrace:
            fail("\nERROR: Input data %s holds no complete trace!", inpf.c_str());
        case FirstHeader::kNotInteger:
            fail("\a\nERROR! Input data %s is NOT integer data!", inpf.c_str());
        case FirstHeader::kOk:
            break;
    }
    if (!err.empty()) fail("%s", err.c_str());
    inform();
}

// Asks for the output name and checks it; the file itself is made only
// when every answer has been taken.
void ask_output() {
    outf = ask("\nOutput (KELDA) data file    = ");
    if (outf.empty()) quit();
    // Writing over the input would destroy it before it is read, under
    // whatever name.
    if (seis::same_file(outf, inpf))
        fail("\nERROR: Output file %s is the input file%s!", outf.c_str(),
             outf == inpf ? "" : (" " + inpf).c_str());
    std::string why;
    if (!seis::check_output_name(outf, why))
        fail("\nERROR: Cannot create output file %s (%s)!", outf.c_str(), why.c_str());
    why = seis::protected_output(outf, false);
    if (!why.empty()) fail("\nERROR: Output file %s!", why.c_str());
    // The folder must take the new file.
    const size_t slash = outf.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : outf.substr(0, slash);
    if (::access(dir.c_str(), W_OK | X_OK) != 0)
        fail("\nERROR: Cannot create output file %s!", outf.c_str());
}

void open_output() {
    std::string why;
    if (!out_file.open(outf, why))
        fail("\nERROR: Cannot create output file %s (%s)!", outf.c_str(), why.c_str());
}

void check_group_start(int group, int first) {
    if (first < data.cdpfs_data || first > data.cdpls_data)
        fail("\nERROR: CDP-group#%d starts at CDP %d, outside the input data (CDP %d to %d)!",
             group, first, data.cdpfs_data, data.cdpls_data);
}

ScanParams ask_params() {
    ScanParams p;
    p.first_cdp = ask_int("First CDP (of CDP-group#1) ?        -> current = %d: ", data.cdpfs_data);
    check_group_start(1, p.first_cdp);
    int last = ask_int("Last CDP  (of CDP-group#1) ?        -> current = %d: ", data.cdpls_data);
    if (last < p.first_cdp) fail("\nERROR: last CDP must be > first CDP!");
    p.group_size = last - p.first_cdp + 1;

    p.groups = ask_int("# of (CDP) Groups to be processed ? -> current = %d: ", 1);
    if (p.groups < 1) fail("\nERROR: # of (CDP) Groups must be at least 1!");
    if (p.groups > 1) {
        p.increment = ask_int("CDP Group Increment ?       -> current =  %d: ", 20);
        for (int g = 1; g < p.groups; ++g) check_group_start(g + 1, p.group_first(g));
    }

    const int length =
        ask_int("\nRecord length (ms)?        -> current = %d: ", data.record_length_ms());
    const int nsamp = seis::trunc32(length * 1000.0 / data.sample_interval());
    if (length <= 0 || nsamp < 1 || nsamp > INT16_MAX)
        fail("\nERROR: Record length %d ms gives %d samples per trace (1 to %d allowed)!", length,
             nsamp, INT16_MAX);
    p.nsamp = nsamp;

    std::printf("Allowable sample stretch ratio\n");
    std::printf("(greater value gives deeper mute)\n");
    float ratio = ask_real("    (min=0.01;max=0.99)     -> current =%5.2f: ", 0.5f);
    p.factor = mute_factor(ratio);

    p.stack = ask_int("\nStack? (0=DONOT STACK; 1=STACK; -> current = %d: ", 0) == 1;

    std::printf("\nEnter trial velocities (<CR> to end; max=%d) :\n", kMaxVelocities);
    for (int i = 1; i <= kMaxVelocities; ++i) {
        char prompt[64];
        std::snprintf(prompt, sizeof prompt, "#%d velocity = ", i);
        std::string answer = ask(prompt);
        if (answer.empty()) break;
        auto v = parse_real(answer);
        if (!v) fail("\nERROR: \"%s\" is not a number!", answer.c_str());
        if (*v == -1.0f) break;
        const int velocity = seis::trunc32(*v);
        if (velocity <= 0) fail("\nERROR: Velocity %s must be > 0!", answer.c_str());
        if (velocity > INT16_MAX)
            fail("\nERROR: Velocity %s is too large (max=%d)!", answer.c_str(), INT16_MAX);
        p.velocities.push_back(velocity);
    }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    // The answers come from standard input; the arguments are options.
    if (seis::help::print_help_if_asked(argc, argv, "kelda")) return 0;
    Options options;
    std::string bad;
    if (!parse_options(argc, argv, options, bad)) {
        std::fprintf(stderr, "kelda: %s (see --help)\n", bad.c_str());
        return 2;
    }
    // A bad thread setting is refused before any file is touched.
    if (const std::string why = seis::thread_setting_error(); !why.empty()) {
        std::fprintf(stderr, "kelda: %s\n", why.c_str());
        return 2;
    }
    // A stopped scan leaves no part of its files and the old ones as they were.
    seis::install_cleanup_signals("kelda");
    banner();
    open_input();
    ask_output();
    const std::string clash = name_clash(options, inpf, outf);
    if (!clash.empty()) fail("%s", clash.c_str());
    ScanParams p = ask_params();
    if (p.velocities.empty()) quit();
    p.delay = options.delay;
    p.threads = seis::thread_count();

    open_output();
    std::FILE* out = out_file.stream();
    if (out == nullptr) fail("\nERROR: Cannot write the output data!");
    std::string err = scan(inp_file, data, out, p, stdout);
    if (!err.empty()) fail("%s", err.c_str());
    std::vector<std::unique_ptr<seis::SafeOutput>> spectrum_files;
    if (options.wants_spectrum()) {
        err = write_spectrum(inp_file, data, p, options, stdout, &spectrum_files);
        if (!err.empty()) fail("%s", err.c_str());
    }
    // The panels, the spectrum and the picks go in place together, or none.
    std::string why;
    if (!out_file.sync(why)) fail("\nERROR: Cannot write the output data! (%s)", why.c_str());
    std::vector<seis::SafeOutput*> results{&out_file};
    for (const auto& f : spectrum_files) results.push_back(f.get());
    if (!seis::commit_together(results, why))
        fail("\nERROR: Cannot write the output data! (%s)", why.c_str());
    gettime(1);
    close_files();
    std::fflush(stdout);
    return 0;
}
