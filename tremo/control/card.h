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
#include <functional>
#include <string>
#include <vector>

constexpr int MAX_STRLEN = 255;       // a card line holds at most MAX_STRLEN - 1 = 254 characters
constexpr int MAX_DATACARDS = 32767;  // data cards after one operation card (16-bit counts)
constexpr int MAX_VAR = 60;           // words on one card
constexpr int MAX_CHAR = 41;          // one word slot; a word has at most 40 characters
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
    MIGR,
    END,
};
using def_cardtype = def_carddeck;

// Kind of one deck line.
enum carddeck { END_OF_DECK = 0, SKIP_CARD = 1, DEF_CARD = 2, DATA_CARD = 3 };
using cardtype = carddeck;

enum file_accesstype { SET = 0, GET = 1 };

// One line of the deck as the reader met it: its kind, the line as read (line
// end included), its words, its line number and its offset in the deck.
struct Card {
    cardtype kind = END_OF_DECK;
    std::string line;
    std::vector<std::string> words;
    long line_number = 0;
    long position = 0;

    int size() const { return static_cast<int>(words.size()); }
    bool has(int n) const { return n >= 0 && n < size(); }
    // First word, without regard to case.
    bool is(const char* name) const;
    // Word n (0 is the card name) read the way the card fields are read:
    // a decimal integer kept to its low 16 bits, or a single-precision number.
    int16_t int_word(int n) const;
    float float_word(int n) const;
};

// The current card of the deck reader: the line as read (a line of 254
// characters and its line end), its words and their number, the operation
// card read last and the deck line number (wide: a deck may have any number
// of lines).
char* charbuffer();
const char* cword(int n);
int16_t num_cardword();
def_cardtype cur_defcard();
long cardline_number();

// The deck stream, opened by the run driver.
void open_deck(std::FILE* deck, const std::string& name);
void close_deck();
const std::string& deck_name();

// Reads the next line of the deck; with echo it goes to the list and, unless
// it is a comment or blank, to the history.  The line is the current card.
Card read_card(bool echo);
// The current card as a value.
Card current_card();
def_cardtype define_defcard();
bool read_startcard();
void read_next_defcard();
void scanfor_next_defcard();

long get_cardfile_position();
// Makes a card line read earlier the current card again without reading the
// deck: the line (as read) goes into charbuffer and is split into words;
// position is the deck position it was read from.  It is a data card.
void recall_card(const char* line, long position);
void set_cardfile(long position);
void set_cardfile_position(int access);

// The data cards of the current operation card, read twice.  The silent
// pass reads on from the current card without echo and hands every data card
// to check, which makes its card errors and says whether the card belongs to
// the operation (false ends the pass there).  at_end, when given, runs where
// the pass ended (the card that ended it is current, for its card errors).
// The deck then goes back to the current card.  The listed pass reads the
// same lines again, with echo, and hands each data card that belongs to
// store.  The listed lines end with the last card that belongs, or, with
// through_comments, with the last line before the card that ended the pass.
struct DataCardCount {
    int cards = 0;   // data cards that belong
    long lines = 0;  // lines of the listed pass
};
using CardCheck = std::function<bool(const Card&)>;
using CardStore = std::function<void(const Card&)>;
DataCardCount count_data_cards(const CardCheck& check, const std::function<void(int)>& at_end = {},
                               bool through_comments = false);
void list_data_cards(const DataCardCount& counted, const CardStore& store);
DataCardCount read_data_cards(const CardCheck& check, const CardStore& store,
                              const std::function<void(int)>& at_end = {},
                              bool through_comments = false);

// Looks ahead from the current card, an operation card, over the operation
// cards after it until stop says so (the end of the deck is END), and goes
// back to the current card.  Returns the kind where it stopped.
def_cardtype find_defcard(const std::function<bool(def_cardtype)>& stop);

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
