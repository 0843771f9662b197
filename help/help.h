// The pages of the user's manual (docs/cards/*.md, docs/programs/*.md), built
// into the programs so that --help prints the same text as the manual.  The
// tables are made at build time by docgen; adding a card or a program is
// adding its Markdown page.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace seis::help {

struct Page {
    const char* name;     // file name without ".md": "NMOT", "VELF", "tremo"
    const char* word;     // as the page's first line has it: "*NMOT", "VELF", "tremo"
    const char* purpose;  // the one-line purpose of the first line
    const char* text;     // the whole page
};

// Every page, sorted by name.
std::span<const Page> card_pages();
std::span<const Page> program_pages();

// The page of a card word, with or without its star, in any case ("nmot",
// "*NMOT", "velf"); nullptr when there is none.
const Page* find_card(std::string_view word);
const Page* find_program(std::string_view name);

// What `PROGRAM --help` prints: the program's page; tremo's is followed by the
// list of cards, one line each.
std::string program_help(std::string_view program);

// True when the word asks for help: "--help" or "-h".
bool is_help_option(std::string_view word);

// For a program whose only self-documentation is its page: when argv[1] asks
// for help, prints program_help() to standard output and returns true.
bool print_help_if_asked(int argc, const char* const* argv, std::string_view program);

}  // namespace seis::help
