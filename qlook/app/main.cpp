// qlook: quick looks at seismic trace files, interactively through menus or
// in batch form from the command line.

#include <cstdio>
#include <string>
#include <vector>

#include "common/parallel.h"
#include "common/safe_output.h"
#include "help/help.h"
#include "qlook/app/batch.h"
#include "qlook/app/fields.h"
#include "qlook/app/forms.h"
#include "qlook/app/menus.h"
#include "qlook/app/state.h"
#include "qlook/platform/backends/select.h"
#include "qlook/platform/pc.h"

using namespace qlook;

namespace {

#ifdef QLOOK_CGA
constexpr const Variant& kBuild = kCgaVariant;
constexpr const char* kTitle = "qlook-cga";
#else
constexpr const Variant& kBuild = kEgaVariant;
constexpr const char* kTitle = "qlook";
#endif

constexpr const char* kCommand = "\\command.com";

int finish(int status) {
    write_text("\n\nEND OF QLOOK");
    platform_stop();
    if (!batch_log.empty()) std::fputs(batch_log.c_str(), stderr);
    return status;
}

// Interactive start: the acquisition file is taken as the first choice when
// it is in the current folder.
void interactive() {
    text_mode();
    bool files_chosen = false;
    if (file_exists("SAMPLE.DAT ") && load_acquisition()) {
        set_name(input_name, "SAMPLE.DAT");
        set_name(output_name, "OUTPUT.DAT");
        run_command(kCommand, "/ccopy sample.dat output.dat");
        files_chosen = true;
    }
    main_loop(files_chosen);
    text_mode();
    cls();
}

}  // namespace

int main(int argc, char** argv) {
    // Both builds share one manual page.
    if (seis::help::print_help_if_asked(argc, argv, "qlook")) return 0;
    // The thread count is settled before anything is read or written.
    if (const std::string bad = seis::thread_setting_error(); !bad.empty()) {
        std::fprintf(stderr, "%s: %s\n", kTitle, bad.c_str());
        return 1;
    }
    // A stopped run removes its unfinished copy and keeps every file as it was.
    seis::install_cleanup_signals(kTitle);
    platform_start(kBuild, kTitle);

    run_command(kCommand, "/cecho off");
    if (run_command(kCommand, "/ccls") < 0) {
        text_mode();
        write_text("\nError: COMMAND.COM is not found in root directory.");
        return finish(1);
    }
    if (help_file_path()[0] == '\0') {
        text_mode();
        cls();
        screen_printf("\n\nError : %s is not found in the current directory.", "QLOOK.HLP ");
        write_text("\n\nCorrect errors and then try again.");
        batch_log = "\nError : QLOOK.HLP is not found in the current directory.\n";
        return finish(1);
    }

    if (argc < 2) {
        interactive();
        return finish(0);
    }
    return finish(run_batch(std::vector<std::string>(argv + 1, argv + argc)));
}
