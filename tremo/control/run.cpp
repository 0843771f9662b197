/*
 * Opens the deck, the list file and an optional debug file, named on the command line or typed at
 * a prompt, and closes them at the end of the run. init_cardfile registers close_cardfile with the
 * abort sequence before it opens anything, so an aborted run closes them too. The deck is opened
 * and noted first, so that the listing names can be checked against it. Start-up errors found here
 * go to the screen and exit with status 1.
 */
#include "tremo/control/run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "common/same_file.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/control/run_state.h"
#include "tremo/control/runfiles.h"

namespace {

// operator new calls its handler again and again until memory is found, so this one must not
// return; fatal ends the run.
void out_of_store() {
    fatal(ERROR, "Insufficient memory for dynamic allocation!");
}

// The format must take exactly one string. Callers with a finished text pass "%s" as the format,
// so that a percent sign in a file name is printed as it stands.
[[noreturn]] void startup_error(const char* format, const char* name) {
    std::printf(format, name);
    std::fflush(stdout);
    std::exit(1);
}

// Reads one word from the keyboard after a prompt.
std::string prompt_word(const char* prompt) {
    std::fputs(prompt, stdout);
    std::fflush(stdout);
    // Room for 255 characters and the terminating zero. Reading stops at white space, so a name
    // with blanks can only be given on the command line.
    char buf[256];
    if (std::scanf("%255s", buf) != 1) {
        std::fputs("\n\aNo file name given\n", stdout);
        std::fflush(stdout);
        std::exit(1);
    }
    return buf;
}

// A listing never replaces the deck, another file of the run, seismic data
// or a file its owner protected.
void check_listing_name(const char* what, const std::string& name) {
    const auto role = run_file_role(name);
    if (role || is_trace_file(name)) {
        // Another spelling of a file of the run is named beside this one.
        const std::string first = role ? run_file_name(name) : name;
        const std::string message = "\n\a" + std::string(what) + " \"" + name + "\" is " +
                                    (role ? run_file_role_name(*role) : "a trace file") +
                                    (first == name ? "" : " \"" + first + "\"") + "\n";
        startup_error("%s", message.c_str());
    }
    const std::string why = seis::protected_output(name, run_files().replace_protected);
    if (!why.empty()) startup_error("%s", ("\n\a" + std::string(what) + " " + why + "\n").c_str());
}

void open_list(const std::string& name) {
    run_files().list_name = name;
    // The check comes before note_run_file, which would make the name clash with itself, and
    // before fopen, whose mode "w" empties an existing file.
    check_listing_name("Output list-file", name);
    note_run_file(RunFileRole::kList, name);
    std::FILE* f = std::fopen(name.c_str(), "w");
    if (!f) startup_error("\n\aCannot open output list-file \"%s\"\n", name.c_str());
    set_list_stream(f);
}

void open_deck_file(const std::string& name) {
    // A FIFO, device or folder is refused at once rather than waited on.
    std::error_code ec;
    if (std::filesystem::exists(name, ec) && !std::filesystem::is_regular_file(name, ec))
        startup_error("\n\aInput-Deck File \"%s\" is not a regular file\n", name.c_str());
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) startup_error("\n\aInput-Deck File \"%s\" does not exist", name.c_str());
    open_deck(f, name);
    note_run_file(RunFileRole::kDeck, name);
}

}  // namespace

void init_cardfile(int argc, char** argv) {
    std::set_new_handler(out_of_store);
    on_abort(close_cardfile);
    if (argc > 4) startup_error("%s", "\a\nError: Too many command arguments\n");
    std::string deck = argc >= 2 ? argv[1] : prompt_word("\nEnter Input-List Filename  = ");
    open_deck_file(deck);
    std::string list = argc >= 3 ? argv[2] : prompt_word("\nEnter Output-List Filename = ");
    open_list(list);
    if (argc == 4) {
        // The third argument counts as a debug file only if it begins with "xx" or "XX": "xxrun"
        // is taken, "run" and "xXrun" are refused.
        if (std::strncmp(argv[3], "xx", 2) != 0 && std::strncmp(argv[3], "XX", 2) != 0)
            startup_error("%s", "\a\nError: Too many command arguments\n");
        const std::string& debug_name = run_files().debug_name = argv[3];
        check_listing_name("Debug file", debug_name);
        note_run_file(RunFileRole::kDebug, debug_name);
        std::FILE* f = std::fopen(argv[3], "w");
        if (!f) startup_error("Cannot open file \"%s\"\a\n", argv[3]);
        set_debug_stream(f);
    }
}

void close_cardfile() {
    RunFiles& files = run_files();
    if (files.listing_closed) return;
    files.listing_closed = true;
    close_deck();
    bool list_failed = false;
    if (std::FILE* f = list_stream()) {
        // Detached before it is closed, so that the messages below do not go to a closed stream.
        set_list_stream(nullptr);
        list_failed = std::ferror(f) != 0;
        // fclose stands first in the condition so that it runs even when an earlier write has
        // failed; it can also report an error of its own.
        list_failed = std::fclose(f) != 0 || list_failed;
    }
    print(MESSAGE, "Output listfile = \"%s\"\n", files.list_name.c_str());
    if (std::FILE* f = debug_stream()) {
        print(MESSAGE, "Debug file      = \"%s\"\n", files.debug_name.c_str());
        set_debug_stream(nullptr);
        std::fclose(f);
    }
    if (list_failed) {
        // Nothing above the messages is left to run: say so and end with status 1.
        std::printf("\n\aError:   Cannot write output list-file \"%s\"\n", files.list_name.c_str());
        std::fflush(stdout);
        std::exit(1);
    }
}
