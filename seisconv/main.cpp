// seisconv: SEG-Y, SU and SEG-2 in and out of the trace file format.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "seisconv/commands.h"
#include "common/safe_output.h"

namespace seisconv {

void report(const std::string& what) { std::fprintf(stderr, "seisconv: %s\n", what.c_str()); }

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
    if (cmd == "info") return run_info(args);
    if (cmd == "import") return run_import(args);
    if (cmd == "export") return run_export(args);
    report("unknown command \"" + cmd + "\": info, import or export (seisconv --help shows the usage)");
    return 2;
}
