// seisconv: SEG-Y, SU and SEG-2 in and out of the trace file format.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/parallel.h"
#include "common/safe_output.h"
#include "help/help.h"
#include "seisconv/commands.h"

namespace {

// SEG-Y files are read and written through memory mappings: an I/O error on
// one arrives as SIGBUS, which removes the temporary result like any other
// failure.
void on_bus_error(int) {
    seis::cleanup_registered_paths();
    const char msg[] =
        "seisconv: an input or output file could not be read or written; nothing is kept\n";
    ssize_t ignored = write(STDERR_FILENO, msg, sizeof msg - 1);
    (void)ignored;
    _exit(1);
}

}  // namespace

namespace seisconv {

void report(const std::string& what) {
    std::fprintf(stderr, "seisconv: %s\n", what.c_str());
}

const char* usage_text() {
    static const std::string text = seis::help::program_help("seisconv");
    return text.c_str();
}

}  // namespace seisconv

int main(int argc, char** argv) {
    using namespace seisconv;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(usage_text(), stderr);
        return 2;
    }
    const std::string cmd = args[0];
    args.erase(args.begin());
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        std::fputs(usage_text(), stdout);
        return 0;
    }
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::fputs(usage_text(), stdout);
            return 0;
        }
    }
    seis::install_cleanup_signals("seisconv");
    struct sigaction sa {};
    sa.sa_handler = on_bus_error;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGBUS, &sa, nullptr);
    if (cmd == "info") return run_info(args);
    if ((cmd == "import" || cmd == "export") && !seis::thread_setting_error().empty()) {
        report(seis::thread_setting_error());
        return 1;
    }
    if (cmd == "import") return run_import(args);
    if (cmd == "export") return run_export(args);
    report("unknown command \"" + cmd +
           "\": info, import or export (seisconv --help shows the usage)");
    return 2;
}
