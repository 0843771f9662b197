// tremo: the batch processor.  Reads a control deck whole, builds the chain
// of operations, cuts it into phases and passes every trace of the input
// through it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/parallel.h"
#include "common/safe_output.h"
#include "common/same_file.h"
#include "help/help.h"
#include "tremo/control/print.h"
#include "tremo/control/proc.h"
#include "tremo/control/run.h"
#include "tremo/control/run_state.h"
#include "tremo/control/timing.h"

namespace {

// "tremo --help": usage and the list of cards; "tremo --help CARD": the
// reference of that card.  (Without arguments tremo asks for its files.)
int print_help(int argc, char** argv) {
    if (argc > 3) {
        std::fputs("tremo: --help takes at most one card name\n", stderr);
        return 1;
    }
    if (argc == 3) {
        const seis::help::Page* page = seis::help::find_card(argv[2]);
        if (!page) {
            std::fprintf(stderr, "tremo: no card \"%s\"; tremo --help lists the cards\n", argv[2]);
            return 1;
        }
        std::fputs(page->text, stdout);
        return 0;
    }
    std::fputs(seis::help::program_help("tremo").c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // --replace-protected, anywhere among the arguments, lets the run replace
    // outputs their owners protected; the other arguments keep their order.
    std::vector<char*> args(argv, argv + argc);
    const bool replace_protected = std::erase_if(args, [](const char* a) {
                                       return std::strcmp(a, seis::kReplaceProtectedOption) == 0;
                                   }) > 0;
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
    run_files().replace_protected = replace_protected;
    if (argc >= 2 && seis::help::is_help_option(argv[1])) return print_help(argc, argv);
    // A thread count that cannot be used is refused before any file is touched.
    if (const std::string bad = seis::thread_setting_error(); !bad.empty()) {
        std::fprintf(stderr, "tremo: %s\n", bad.c_str());
        return 2;
    }
    // A signal and a failed run take the same clean-up: every file the run
    // registered (results under temporary names, scratch files, reserved
    // names) is removed, the last step of the abort sequence.
    seis::install_cleanup_signals("tremo");
    on_abort(seis::cleanup_registered_paths);
    copyright(MESSAGE);
    init_cardfile(argc, argv);
    gettime(BEGIN);
    RunContext ctx;
    ctx.threads = seis::thread_count();
    init_process(ctx);
    on_abort([] { gettime(FINISH); });  // the time report comes first in the abort sequence
    tremo_init(ctx);
    tremo_check(ctx);
    tremo_proc(ctx);
    tremo_delete(ctx);
    gettime(FINISH);
    close_cardfile();
    return 0;
}
