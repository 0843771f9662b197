/*
 * Finds manual pages in the generated tables and assembles the text shown for help requests.
 * print_help_if_asked checks argv[1], gets the text from program_help, which looks the page up
 * through find_program, and writes it out. The lookups return pointers into the tables, not
 * copies.
 */
#include "help/help.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

namespace seis::help {

namespace {

bool same_name(std::string_view a, std::string_view b) {
    // Comparing sizes first gives strncasecmp a length valid for both views, which need not end in
    // a null.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

const Page* find_card(std::string_view word) {
    // One star is dropped, so "*nmot" matches NMOT, while "*" alone becomes empty and finds
    // nothing.
    if (!word.empty() && word.front() == '*') word.remove_prefix(1);
    if (word.empty()) return nullptr;
    for (const Page& p : card_pages())
        if (p.name[0] != '\0' && same_name(p.name, word)) return &p;
    return nullptr;
}

const Page* find_program(std::string_view name) {
    for (const Page& p : program_pages())
        if (p.name[0] != '\0' && name == p.name) return &p;
    return nullptr;
}

std::string program_help(std::string_view program) {
    const Page* page = find_program(program);
    std::string out = page ? page->text : std::string(program) + ": no manual page in this build\n";
    if (program == "tremo") {
        out += "\n## Cards\n\n";
        out += "`tremo --help CARD` prints the reference of one card.\n\n";
        for (const Page& c : card_pages()) {
            if (c.name[0] == '\0') continue;
            std::string word = c.word;
            // Pads to 9 columns, so "*NMOT" gains four blanks; max keeps resize from cutting a
            // longer word.
            word.resize(std::max<size_t>(word.size(), 9), ' ');
            out += "    " + word + " " + c.purpose + "\n";
        }
    }
    return out;
}

bool is_help_option(std::string_view word) {
    return word == "--help" || word == "-h";
}

bool print_help_if_asked(int argc, const char* const* argv, std::string_view program) {
    if (argc < 2 || !is_help_option(argv[1])) return false;
    const std::string text = program_help(program);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return true;
}

}  // namespace seis::help
