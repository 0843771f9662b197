// The control-deck reader.
//
// One deck per run.  The reader reads the deck line by line, classifies each
// line (comment, blank, operation card, data card), splits it into words and
// hands the words of the current card to the operation being built as typed
// fields.  An operation may remember the position of its own card, read ahead
// over its data cards and come back (set_cardfile_position).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

constexpr int MAX_STRLEN = 255;       // a card line holds at most MAX_STRLEN - 1 = 254 characters
constexpr int MAX_DATACARDS = 32767;  // data cards after one operation card (16-bit counts)
constexpr int MAX_VAR = 60;      // words on one card
constexpr int MAX_CHAR = 41;     // one word slot; a word has at most 40 characters
constexpr int MIN_INT = -32768;
constexpr int MAX_INT = 32767;
constexpr int INDEX_HISTORYFILE = 92;

// Kind of an operation card, in the order of the card-word table.
enum def_carddeck {
    START = 0,
    INPF,
    OUTFCARD,
    OUTFTEMP,  // internal: temporary output made by the planner
    AUED,
    AUTS,
    DCON,
    EDFM,
    EDKL,
    EDMT,
    EDRV,
    EDWA,
    RESP,
    F_FILT,
    T_FILT,
    NMOT,
    RESE,
    RSRT,
    SCAL,
    SORT,
    STAK,
    STAT,
    SURF,
    END,
};
using def_cardtype = def_carddeck;

// Kind of one deck line.
enum carddeck { END_OF_DECK = 0, SKIP_CARD = 1, DEF_CARD = 2, DATA_CARD = 3 };
using cardtype = carddeck;

enum file_accesstype { SET = 0, GET = 1 };

// Reader state.
extern char charbuffer[MAX_STRLEN + 1];  // a line of 254 characters and its line end
extern char cword[MAX_VAR][MAX_CHAR];
extern int16_t num_cardword;
extern def_cardtype cur_defcard;
extern long cardline_number;  // wide: a deck may have any number of lines

// The deck stream, opened by the run driver.
void open_deck(std::FILE* deck, const std::string& name);
void close_deck();
const std::string& deck_name();

cardtype read_card(bool echo);
def_cardtype define_defcard();
bool read_startcard();
void read_next_defcard();
void scanfor_next_defcard();

long get_cardfile_position();
// Makes a card line read earlier the current card again without reading the
// deck: the line (as read) goes into charbuffer and is split into words;
// position is the deck position it was read from.
void recall_card(const char* line, long position);
void set_cardfile(long position);
void set_cardfile_position(int access);

bool firstword(const char* name);
bool secondword(const char* name);
std::string string_cardword(int num);
int16_t int_cardword(int num);
bool boolean_cardword(int num);
float float_cardword(int num);

[[noreturn]] void missing_parameter_err(const char* operation_name, int at_least);
[[noreturn]] void exceeding_parameter_err(const char* operation_name, int at_most);
[[noreturn]] void invalid_value_err(const char* operation_name, int field);
void write_error_card();

// Splits line into words; card errors for too many or too long words.
int16_t word_count(const char* line, char words[MAX_VAR][MAX_CHAR]);

// Station-range cards: blanks around "<" and ">" so that the brackets are
// words of their own, then a new split.
void make_snsn_cardline();
void expand_snsn_card(int position, int& length);

// Card word of a kind (">>START", "*INPF", ...); empty for OUTFTEMP.
const char* defcard_word(def_cardtype kind);
