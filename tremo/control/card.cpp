/*
 * Reads the control deck line by line into one shared reader, splits lines into words and sorts
 * them into operation cards, data cards, lines to skip and the end of the deck. open_deck must
 * come first; read_card then goes through read_line_kind, which fills the buffer, the words and
 * the current operation that the cardword functions look at. Operations look ahead by saving the
 * position with GET and returning with SET, which must alternate. Data cards are usually read
 * twice this way: silently to check and count them, then again to list and store them. Errors go
 * to fatal, which can echo the current line through write_error_card.
 */
#include "tremo/control/card.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/convert.h"
#include "tremo/control/history.h"
#include "tremo/control/print.h"

namespace {

// The deck reader: the deck stream and the current card.
struct DeckReader {
    char charbuffer[MAX_STRLEN + 1];  // a line of 254 characters and its line end
    char cword[MAX_VAR][MAX_CHAR];
    int16_t num_cardword = 0;
    def_cardtype cur_defcard = START;
    long cardline_number = 0;  // wide: a deck may have any number of lines

    std::FILE* deck = nullptr;
    std::string deck_name;
    // Offset of the start of the current line, taken before it is read, so that seeking there
    // reads the same card again.
    long cardfile_position = 0;
    // Kept so that current_card can rebuild the card without reading.
    cardtype card_kind = END_OF_DECK;

    // Remembered position of set_cardfile_position.
    long saved_position = 0;
    long saved_line = 0;
    // Data cards read since the last operation card.
    long data_cards = 0;
    // Starts as SET, so the first call of set_cardfile_position must be a GET.
    int previous_access = SET;
};

// The one deck of the process.  Every operation reads its card through the
// functions below while the planner builds it, and the messages echo the
// current line from anywhere (a card error inside any operation): the reader
// is the one state those calls share.
DeckReader g_reader;

// Card words in table order; OUTFTEMP has none.
const char* const kCardWords[] = {
    ">>START", "*INPF", "*OUTF", "",      "*AUED",   "*AUTS",   "*DCON", "*EDFM", "*EDKL",
    "*EDMT",   "*EDRV", "*EDWA", "*RESP", "*F_FILT", "*T_FILT", "*NMOT", "*RESE", "*RSRT",
    "*SCAL",   "*SORT", "*STAK", "*STAT", "*SURF",   "*MIGR",   ">>END",
};

// A carriage return does not separate words; read_line removes the one before the line end.
bool is_separator(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Reads one deck line into buf (MAX_STRLEN + 1 characters).  A CR before
// the line end belongs to the line end (decks written on DOS).  A line of
// more than 254 characters is a card error, never read as two cards, and so
// is a NUL byte, which would cut the line short unseen.
bool read_line(char* buf) {
    constexpr size_t kMaxLine = MAX_STRLEN - 1;
    size_t n = 0;  // characters read before the line end
    size_t nul_column = 0;
    int c = 0;
    int last = 0;
    while ((c = std::getc(g_reader.deck)) != EOF && c != '\n') {
        // Characters beyond the buffer are dropped but still counted and consumed, so the rest of
        // a long line is not left for the next read.
        if (n < kMaxLine + 1) buf[n] = static_cast<char>(c);
        if (c == '\0' && nul_column == 0) nul_column = n + 1;
        last = c;
        ++n;
    }
    // The caller has already counted the line being read, so the last good one is one less.
    if (c == EOF && std::ferror(g_reader.deck))
        fatal(ERROR, "Cannot read control deck %s after line# %ld", g_reader.deck_name.c_str(),
              g_reader.cardline_number - 1);
    // A last line without a line end is still a card; the end of the deck is reported when nothing
    // at all was read.
    if (c == EOF && n == 0) return false;
    const size_t length = last == '\r' ? n - 1 : n;
    const size_t kept = std::min(length, kMaxLine);
    // Replaced so that the echo of the line does not stop at the NUL. nul_column still holds the
    // first one's place, counted from 1.
    for (size_t i = 0; i < kept; ++i)
        if (buf[i] == '\0') buf[i] = '?';
    size_t end = kept;
    if (c == '\n' || length > kMaxLine) buf[end++] = '\n';
    buf[end] = '\0';
    // The two errors are raised after the buffer is complete and terminated, because the message
    // echoes it.
    if (length > kMaxLine)
        fatal(CARD_ERROR, "Line too long ( > %d characters)", static_cast<int>(kMaxLine));
    if (nul_column != 0) fatal(CARD_ERROR, "NUL byte in line (character %zu)", nul_column);
    return true;
}

void check_num(const char* who, int num) {
    if (num >= g_reader.num_cardword || num < 0)
        fatal(CODE_ERROR, "%s: num (%d) >= num_cardword (%d)", who, num, g_reader.num_cardword);
}

// Conversion of a word as a decimal long integer of 32 bits, the way the
// standard conversion works: leading blanks, sign, digits up to the first
// other character; no digits give 0.
long long to_long32(const char* s) {
    // Out-of-range words are held at the limits instead of wrapping: 3000000000 becomes
    // 2147483647.
    long long v = std::strtoll(s, nullptr, 10);
    if (v > 2147483647LL) v = 2147483647LL;
    if (v < -2147483648LL) v = -2147483648LL;
    return v;
}

}  // namespace

char* charbuffer() {
    return g_reader.charbuffer;
}
// n is not checked, and the text is overwritten when the next card is split; string_cardword
// checks its number and returns a copy.
const char* cword(int n) {
    return g_reader.cword[n];
}
int16_t num_cardword() {
    return g_reader.num_cardword;
}
def_cardtype cur_defcard() {
    return g_reader.cur_defcard;
}
long cardline_number() {
    return g_reader.cardline_number;
}

// The reader takes over the stream, which close_deck closes. Registering write_error_card lets
// messages show the current line, and resetting previous_access lets the first look-ahead start
// with GET.
void open_deck(std::FILE* deck, const std::string& name) {
    g_reader.deck = deck;
    g_reader.deck_name = name;
    g_reader.cardline_number = 0;
    set_card_echo(write_error_card);
    g_reader.previous_access = SET;
}

void close_deck() {
    if (g_reader.deck) std::fclose(g_reader.deck);
    // Clearing the pointer makes a second call do nothing.
    g_reader.deck = nullptr;
}

const std::string& deck_name() {
    return g_reader.deck_name;
}

// kind indexes kCardWords directly, so the table must keep the order of def_cardtype. OUTFTEMP
// gives an empty word.
const char* defcard_word(def_cardtype kind) {
    return kCardWords[kind];
}

// Leaves the line unchanged and copies the words out, so "*SCAL  2" gives the two words "*SCAL"
// and "2". Blank lines give 0.
int16_t word_count(const char* line, char words[MAX_VAR][MAX_CHAR]) {
    int16_t count = 0;
    const char* p = line;
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\n' || *p == '\0') break;
        // Tested before the word is stored, so a line with exactly MAX_VAR words passes and one
        // more is an error.
        if (count == MAX_VAR) fatal(CARD_ERROR, "Line too long ( > %d words)", MAX_VAR);
        const char* start = p;
        while (!is_separator(*p) && *p != '\0') ++p;
        size_t len = static_cast<size_t>(p - start);
        // One place of MAX_CHAR is reserved for the terminating NUL.
        if (len > MAX_CHAR - 1) {
            std::string w(start, len);
            fatal(CARD_ERROR, "Word at Field# %d: %s\nWord too long ( > %d characters)", count,
                  w.c_str(), MAX_CHAR - 1);
        }
        std::memcpy(words[count], start, len);
        words[count][len] = '\0';
        ++count;
    }
    return count;
}

namespace {

cardtype read_line_kind(bool echo) {
    long pos = std::ftell(g_reader.deck);
    if (pos < 0) fatal(ERROR, "in saving input-cardfile position");
    g_reader.cardfile_position = pos;
    ++g_reader.cardline_number;
    if (!read_line(g_reader.charbuffer)) {
        g_reader.charbuffer[0] = '\0';
        // A deck that simply stops looks like one that reached its end card to callers that test
        // cur_defcard.
        g_reader.cur_defcard = END;
        return END_OF_DECK;
    }
    if (echo) print(OUTLIST, "%s", g_reader.charbuffer);
    // Returns before the line is split, so the reader still holds the words of an earlier card;
    // current_card hands out none for this kind.
    if (g_reader.charbuffer[0] == '!') return SKIP_CARD;
    g_reader.num_cardword = word_count(g_reader.charbuffer, g_reader.cword);
    if (g_reader.num_cardword == 0) return SKIP_CARD;
    if (g_reader.cword[0][0] == '*' || g_reader.cword[0][0] == '>') {
        // The count restarts at an operation card. When SET goes back to that card after a
        // look-ahead, the second pass over its data cards therefore starts from zero again and
        // does not count them twice towards MAX_DATACARDS.
        g_reader.data_cards = 0;
        g_reader.cur_defcard = define_defcard();
        // An OUTFCARD is listed but not added to the history here.
        if (echo && g_reader.cur_defcard != OUTFCARD)
            append_master_historyfile(g_reader.charbuffer);
        return DEF_CARD;
    }
    if (++g_reader.data_cards > MAX_DATACARDS)
        fatal(CARD_ERROR, "Too many data cards for one operation ( > %d)", MAX_DATACARDS);
    if (echo) append_master_historyfile(g_reader.charbuffer);
    return DATA_CARD;
}

}  // namespace

Card read_card(bool echo) {
    g_reader.card_kind = read_line_kind(echo);
    return current_card();
}

Card current_card() {
    Card card;
    card.kind = g_reader.card_kind;
    card.line = g_reader.charbuffer;
    if (g_reader.card_kind == DEF_CARD || g_reader.card_kind == DATA_CARD)
        card.words.assign(g_reader.cword, g_reader.cword + g_reader.num_cardword);
    card.line_number = g_reader.cardline_number;
    card.position = g_reader.cardfile_position;
    return card;
}

bool Card::is(const char* name) const {
    return !words.empty() && strcasecmp(words[0].c_str(), name) == 0;
}

int16_t Card::int_word(int n) const {
    if (!has(n)) fatal(CODE_ERROR, "Card::int_word: num (%d) >= num_cardword (%d)", n, size());
    return seis::low16(to_long32(words[static_cast<size_t>(n)].c_str()));
}

float Card::float_word(int n) const {
    if (!has(n)) fatal(CODE_ERROR, "Card::float_word: num (%d) >= num_cardword (%d)", n, size());
    return static_cast<float>(std::strtod(words[static_cast<size_t>(n)].c_str(), nullptr));
}

// The look-ahead pass: nothing is echoed or stored, and the reader ends where it began. cards
// counts accepted data cards; lines reaches to the last of them, with the skipped lines in
// between. Data, comment, data, comment, operation card gives 2 cards and 3 lines, or 4 lines with
// through_comments.
DataCardCount count_data_cards(const CardCheck& check, const std::function<void(int)>& at_end,
                               bool through_comments) {
    set_cardfile_position(GET);
    DataCardCount counted;
    long lines = 0;
    for (;;) {
        const Card card = read_card(false);
        if (card.kind == DEF_CARD || card.kind == END_OF_DECK) break;
        ++lines;
        if (card.kind == SKIP_CARD) {
            if (through_comments) counted.lines = lines;
            continue;
        }
        // A refused card ends the pass uncounted, so the listing pass stops before it and it
        // remains for the next reader.
        if (!check(card)) break;
        ++counted.cards;
        counted.lines = lines;
    }
    // Called before the position is restored, so an error raised in it echoes the card that ended
    // the pass.
    if (at_end) at_end(counted.cards);
    set_cardfile_position(SET);
    return counted;
}

// Must start from the position count_data_cards returned to. It reads exactly the counted number
// of lines, echoing skipped ones as well, so the listing shows comments between the data cards.
void list_data_cards(const DataCardCount& counted, const CardStore& store) {
    for (long i = 0; i < counted.lines; ++i) {
        const Card card = read_card(true);
        if (card.kind == DATA_CARD) store(card);
    }
}

// Cards are checked up to the end of the group, and at_end is called, before the first one is
// echoed or stored.
DataCardCount read_data_cards(const CardCheck& check, const CardStore& store,
                              const std::function<void(int)>& at_end, bool through_comments) {
    const DataCardCount counted = count_data_cards(check, at_end, through_comments);
    list_data_cards(counted, store);
    return counted;
}

def_cardtype define_defcard() {
    if (strcasecmp(g_reader.cword[0], kCardWords[START]) == 0) {
        if (g_reader.num_cardword > 3) fatal(CARD_ERROR, ">>START: Too many parameters");
        return START;
    }
    if (strcasecmp(g_reader.cword[0], kCardWords[END]) == 0) {
        if (g_reader.num_cardword > 1) fatal(CARD_ERROR, ">>END: Too many parameters");
        return END;
    }
    // Relies on the card kinds from INPF to END being consecutive. OUTFTEMP is passed over because
    // it has no word of its own.
    for (int k = INPF; k < END; ++k) {
        if (k == OUTFTEMP) continue;
        if (strcasecmp(g_reader.cword[0], kCardWords[k]) == 0) return static_cast<def_cardtype>(k);
    }
    // No value is returned after this, so the function depends on fatal not coming back.
    fatal(CARD_ERROR, "Invalid card found @card:define_defcard");
}

// Skips what precedes the start card, silently, and then lists that card itself. The result tells
// whether temporary files are to be deleted: true unless the first parameter is 1.
bool read_startcard() {
    g_reader.cardline_number = 0;
    for (;;) {
        cardtype t = read_card(false).kind;
        if (t == END_OF_DECK) fatal(ERROR, "End Of Deck, Missing \">>Start\" card");
        if (t != DEF_CARD) continue;
        if (g_reader.cur_defcard == END) fatal(ERROR, "Missing \">>Start\" card");
        if (g_reader.cur_defcard == START) break;
    }
    print(OUTLIST, "%s", g_reader.charbuffer);
    bool delete_temporaries = true;
    if (g_reader.num_cardword >= 2 && int_cardword(1) == 1) {
        delete_temporaries = false;
        print(OUTLIST, "Any created temporary files will not be deleted.\n");
    }
    // The second parameter is looked at when it is present; define_defcard has already refused a
    // card with more than three words.
    if (g_reader.num_cardword == 3 && int_cardword(2) == 1) {
        set_suppress_warning(true);
        print(OUTLIST, "Suppress all warning messages.\n");
    }
    return delete_temporaries;
}

// For use where an operation's data cards have been consumed: a further data card is an error,
// comments are echoed and passed over, and a missing end card is treated as the end with a
// warning.
void read_next_defcard() {
    for (;;) {
        switch (read_card(true).kind) {
            case SKIP_CARD:
                continue;
            case DATA_CARD:
                fatal(CARD_ERROR, "Invalid card found @card:read_next_defcard");
            case DEF_CARD:
                return;
            case END_OF_DECK:
                print(WARNING, "Missing >>End-card\n");
                g_reader.cur_defcard = END;
                return;
        }
    }
}

// Passes over data cards without echo or error; at the end of the deck cur_defcard is END.
void scanfor_next_defcard() {
    for (;;) {
        cardtype t = read_card(false).kind;
        if (t == DEF_CARD || t == END_OF_DECK) return;
    }
}

long get_cardfile_position() {
    return g_reader.cardfile_position;
}

// Makes an earlier data card current again without moving the stream or changing the line number.
// line must not point into the reader's own buffer, since snprintf cannot copy between overlapping
// strings.
void recall_card(const char* line, long position) {
    std::snprintf(g_reader.charbuffer, sizeof g_reader.charbuffer, "%s", line);
    g_reader.cardfile_position = position;
    g_reader.card_kind = DATA_CARD;
    g_reader.num_cardword = word_count(g_reader.charbuffer, g_reader.cword);
}

// Moves the stream but reads nothing: the buffer and words stay those of the old card until the
// next read, and the line number is left to the caller.
void set_cardfile(long position) {
    g_reader.cardfile_position = position;
    std::fseek(g_reader.deck, position, SEEK_SET);
}

// There is one saved position, so look-aheads cannot be nested; a second GET before the SET is an
// error.
void set_cardfile_position(int access) {
    if (access != SET && access != GET)
        fatal(CODE_ERROR, "set_cardfile_position: Wrong accesstype argument");
    if (access == g_reader.previous_access)
        fatal(CODE_ERROR, "set_cardfile_position: Repeat accesstype argument");
    g_reader.previous_access = access;
    if (access == GET) {
        g_reader.saved_position = g_reader.cardfile_position;
        g_reader.saved_line = g_reader.cardline_number - 1;
    } else {
        set_cardfile(g_reader.saved_position);
        g_reader.cardline_number = g_reader.saved_line;
        // Restores the buffer, words, kind and current operation together, without echoing the
        // card a second time.
        read_card(false);
    }
}

// The current card is offered to stop first, before anything is read. stop must accept END,
// because at the end of the deck cur_defcard stays END and the search would not finish otherwise.
// It must not call set_cardfile_position either.
def_cardtype find_defcard(const std::function<bool(def_cardtype)>& stop) {
    set_cardfile_position(GET);
    while (!stop(g_reader.cur_defcard)) scanfor_next_defcard();
    const def_cardtype found = g_reader.cur_defcard;
    set_cardfile_position(SET);
    return found;
}

bool firstword(const char* name) {
    return g_reader.num_cardword > 0 && strcasecmp(g_reader.cword[0], name) == 0;
}

bool secondword(const char* name) {
    return g_reader.num_cardword > 1 && strcasecmp(g_reader.cword[1], name) == 0;
}

std::string string_cardword(int num) {
    check_num("string_cardword", num);
    return g_reader.cword[num];
}

int16_t int_cardword(int num) {
    check_num("int_cardword", num);
    return seis::low16(to_long32(g_reader.cword[num]));
}

// Text without leading digits converts to 0 and so counts as false.
bool boolean_cardword(int num) {
    check_num("boolean_cardword", num);
    long long v = to_long32(g_reader.cword[num]);
    if (v != 0 && v != 1) fatal(CARD_ERROR, "Field# %d must be either 0 or 1", num);
    return v == 1;
}

float float_cardword(int num) {
    check_num("float_cardword", num);
    return static_cast<float>(std::strtod(g_reader.cword[num], nullptr));
}

void missing_parameter_err(const char* operation_name, int at_least) {
    fatal(CARD_ERROR, "%s: Need at least %d parameter-fields", operation_name, at_least);
}

void exceeding_parameter_err(const char* operation_name, int at_most) {
    fatal(CARD_ERROR, "%s: Need at most %d parameter-fields", operation_name, at_most);
}

void invalid_value_err(const char* operation_name, int field) {
    fatal(CARD_ERROR, "%s: Field #%d is invalid", operation_name, field);
}

void write_error_card() {
    char line[MAX_STRLEN + 128];
    // The text is cut to the size of line, so a very long deck name costs part of the card instead
    // of overrunning the buffer.
    std::snprintf(line, sizeof line, "In cardfile \"%s\", at line# %ld:\n        %s",
                  g_reader.deck_name.c_str(), g_reader.cardline_number, g_reader.charbuffer);
    if (debug_stream()) {
        std::fputs(line, debug_stream());
        std::fflush(debug_stream());
    }
    if (list_stream()) std::fputs(line, list_stream());
    std::fputs(line, stdout);
}

// Inserts one blank at position and lengthens the caller's count, which is also its loop bound.
void expand_snsn_card(int position, int& length) {
    if (length + 1 > MAX_STRLEN - 1)
        fatal(CARD_ERROR, "Station-range card too long after re-spacing ( > %d characters)",
              MAX_STRLEN - 1);
    // The count includes the terminating NUL: for "a<b" and a line end, length 4 and position 2
    // move three characters.
    std::memmove(g_reader.charbuffer + position + 1, g_reader.charbuffer + position,
                 static_cast<size_t>(length - position + 1));
    g_reader.charbuffer[position] = ' ';
    ++length;
}

// Puts blanks after "<" and on both sides of ">" so that word_count separates them from the
// numbers: "1<2>3" becomes "1< 2 > 3", with the words "1<", "2", ">" and "3". Starting at 1 keeps
// the look at the character before ">" inside the buffer.
void make_snsn_cardline() {
    int length = static_cast<int>(std::strlen(g_reader.charbuffer));
    for (int i = 1; i < length; ++i) {
        if (g_reader.charbuffer[i] == '<') {
            if (g_reader.charbuffer[i + 1] != ' ') expand_snsn_card(i + 1, length);
        } else if (g_reader.charbuffer[i] == '>') {
            if (g_reader.charbuffer[i - 1] != ' ') {
                expand_snsn_card(i, length);
                ++i;  // the ">" moved one place on
            }
            if (g_reader.charbuffer[i + 1] != ' ') expand_snsn_card(i + 1, length);
        }
    }
    // The stored words came from the line before the blanks were added, so it is split again.
    g_reader.num_cardword = word_count(g_reader.charbuffer, g_reader.cword);
}
