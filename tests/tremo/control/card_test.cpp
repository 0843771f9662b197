/*
 * Feeds card decks held in memory to the deck reader and checks how it sorts lines into kinds,
 * splits them into words and converts fields to numbers. The reader keeps one current deck behind
 * its free functions: use_deck replaces it, read_card moves it on, and the word, kind and
 * line-number calls report the state the last read left. A test therefore opens its deck and reads
 * a card before it asks for fields. Later tests read ahead and return to an earlier card, or run
 * the two passes over data cards with a temporary file as the list.
 */
#include "tremo/control/card.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tremo/control/print.h"

namespace {

// Opens a deck held in memory as the current deck.
void use_deck(const std::string& text) {
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    // Writing leaves the file position at the end, where the reader would find nothing. C also
    // demands a reposition between writing and reading the same stream.
    std::rewind(f);
    close_deck();
    // f is not closed here, because the reader goes on reading from it after this function
    // returns.
    open_deck(f, "test.dck");
    // The flag is not part of the deck: read_startcard can set it, and it would carry over into
    // the next test.
    set_suppress_warning(false);
}

std::vector<std::string> words() {
    std::vector<std::string> w;
    for (int i = 0; i < num_cardword(); ++i) w.emplace_back(cword(i));
    return w;
}

using Words = std::vector<std::string>;

TEST(DeckReader, ClassifiesLines) {
    use_deck("! comment\n  ! not a comment\n\n   \t \n*inpf a.dat\nVELF 1 2\n");
    EXPECT_EQ(read_card(false).kind, SKIP_CARD);
    EXPECT_EQ(read_card(false).kind, DATA_CARD);
    EXPECT_EQ(words(), (Words{"!", "not", "a", "comment"}));
    EXPECT_EQ(read_card(false).kind, SKIP_CARD);
    EXPECT_EQ(read_card(false).kind, SKIP_CARD);
    EXPECT_EQ(read_card(false).kind, DEF_CARD);
    EXPECT_EQ(cur_defcard(), INPF);
    EXPECT_EQ(read_card(false).kind, DATA_CARD);
    EXPECT_TRUE(firstword("velf"));
    EXPECT_EQ(read_card(false).kind, END_OF_DECK);
    EXPECT_EQ(cur_defcard(), END);
    EXPECT_EQ(cardline_number(), 7);
}

// The numbers are the values of def_cardtype, so reordering that enumeration fails here.
TEST(DeckReader, CardWordsIgnoreCase) {
    const char* const cases[][2] = {{"*INPF", "1"},    {"*inpf", "1"},  {"*Inpf", "1"},
                                    {"*f_filt", "13"}, {">>end", "24"}, {">>Start", "0"}};
    for (const auto& c : cases) {
        use_deck(std::string(c[0]) + "\n");
        ASSERT_EQ(read_card(false).kind, DEF_CARD) << c[0];
        EXPECT_EQ(static_cast<int>(cur_defcard()), std::stoi(c[1])) << c[0];
    }
}

TEST(DeckReader, CommentLinesKeepPreviousWords) {
    use_deck("GATE 1 2\n! x y z\n");
    read_card(false);
    EXPECT_EQ(read_card(false).kind, SKIP_CARD);
    EXPECT_EQ(words(), (Words{"GATE", "1", "2"}));
}

// Commas, quotes and equals signs do not separate words, so the quoted "a b" comes out as two
// words with a quote on each.
TEST(DeckReader, SplitsOnBlanksAndTabsOnly) {
    use_deck("  KILL\t1,2  \"a b\" x=3\t\n");
    read_card(false);
    EXPECT_EQ(words(), (Words{"KILL", "1,2", "\"a", "b\"", "x=3"}));
}

TEST(DeckReader, DosLineEndsBelongToTheLineEnd) {
    use_deck(">>START 1\r\n*OUTF out.dat\r\nLAST\r");
    read_card(false);
    EXPECT_EQ(words(), (Words{">>START", "1"}));
    EXPECT_EQ(int_cardword(1), 1);
    read_card(false);
    EXPECT_EQ(words(), (Words{"*OUTF", "out.dat"}));
    EXPECT_EQ(std::string(charbuffer()), "*OUTF out.dat\n");
    // The last line ends in a carriage return with no newline after it, and the return must still
    // not become part of the word.
    read_card(false);
    EXPECT_EQ(words(), (Words{"LAST"}));
}

// A line of the full 254 characters keeps its line end and is one line.
TEST(DeckReader, ALineOf254CharactersIsOneCard) {
    std::string line;
    for (int i = 0; i < 23; ++i) line += "abcdefghij ";
    line += "a";  // 23 * 11 + 1 = 254 characters
    ASSERT_EQ(line.size(), 254u);
    use_deck(line + "\nEND\n");
    EXPECT_EQ(read_card(false).kind, DATA_CARD);
    EXPECT_EQ(std::string(charbuffer()), line + "\n");
    EXPECT_EQ(num_cardword(), 24);
    read_card(false);
    EXPECT_EQ(words(), (Words{"END"}));
    EXPECT_EQ(cardline_number(), 2);
}

TEST(DeckReader, FortyCharacterWordIsAccepted) {
    use_deck("W " + std::string(40, 'x') + "\n");
    read_card(false);
    EXPECT_EQ(string_cardword(1), std::string(40, 'x'));
}

TEST(DeckReader, SixtyWordsAreAccepted) {
    std::string line = "W";
    for (int i = 1; i < 60; ++i) line += " " + std::to_string(i);
    use_deck(line + "\n");
    read_card(false);
    EXPECT_EQ(num_cardword(), 60);
}

// Conversion stops at the first character that can't belong to a whole number and gives 0 if there
// is none before it. The low 16 bits are then taken as a signed value: 70000 - 65536 = 4464, and
// -70000 + 65536 = -4464.
TEST(TypedFields, IntegerConversion) {
    use_deck("X 12abc abc 70000 -5 +7 -70000 99999999999 3.9\n");
    read_card(false);
    EXPECT_EQ(int_cardword(1), 12);
    EXPECT_EQ(int_cardword(2), 0);
    EXPECT_EQ(int_cardword(3), 4464);
    EXPECT_EQ(int_cardword(4), -5);
    EXPECT_EQ(int_cardword(5), 7);
    EXPECT_EQ(int_cardword(6), -4464);
    EXPECT_EQ(int_cardword(7), -1);  // a 32-bit long saturates, low 16 bits all ones
    EXPECT_EQ(int_cardword(8), 3);
}

TEST(TypedFields, BooleanAndFloat) {
    use_deck("X 1.0 0 1 2.5e1 -0.25 abc\n");
    read_card(false);
    EXPECT_TRUE(boolean_cardword(1));
    EXPECT_FALSE(boolean_cardword(2));
    EXPECT_TRUE(boolean_cardword(3));
    EXPECT_FLOAT_EQ(float_cardword(4), 25.0f);
    EXPECT_FLOAT_EQ(float_cardword(5), -0.25f);
    EXPECT_FLOAT_EQ(float_cardword(6), 0.0f);
}

TEST(StartCard, FieldsKeepTemporariesAndSuppressWarnings) {
    struct Case {
        const char* card;
        bool delete_temporaries;
        bool suppress;
    } cases[] = {
        {">>START 1 1", false, true}, {">>START 0 1", true, true}, {">>START 1", false, false},
        {">>START 2", true, false},   {">>START", true, false},
    };
    for (const auto& c : cases) {
        use_deck(std::string("VELF 1\n*INPF x\n!c\n") + c.card + "\n*INPF a\n");
        EXPECT_EQ(read_startcard(), c.delete_temporaries) << c.card;
        EXPECT_EQ(suppress_warning(), c.suppress) << c.card;
        EXPECT_EQ(cardline_number(), 4) << c.card;
    }
}

TEST(LookAhead, SetReturnsToTheOperationCard) {
    use_deck(">>START\n*NMOT 1 2\nVELF 100 1500\n! note\nVELF 200 1800\n*STAK\n");
    read_card(false);
    read_card(false);
    ASSERT_EQ(cur_defcard(), NMOT);
    // GET remembers the current card and SET goes back to it, restoring kind, words and line
    // number as well as the place in the file. The next read then gives the first VELF card again.
    set_cardfile_position(GET);
    while (read_card(false).kind != DEF_CARD) {
    }
    EXPECT_EQ(cur_defcard(), STAK);
    set_cardfile_position(SET);
    EXPECT_EQ(cur_defcard(), NMOT);
    EXPECT_EQ(words(), (Words{"*NMOT", "1", "2"}));
    EXPECT_EQ(cardline_number(), 2);
    EXPECT_EQ(read_card(false).kind, DATA_CARD);
    EXPECT_EQ(words(), (Words{"VELF", "100", "1500"}));
    EXPECT_EQ(cardline_number(), 3);
}

TEST(CardValue, HoldsWordsLineAndPlace) {
    const std::string deck = ">>START\n! note\n  GATE  70000 -2\t3.5\n";
    use_deck(deck);
    read_card(false);
    read_card(false);
    const Card card = read_card(false);
    EXPECT_EQ(card.kind, DATA_CARD);
    EXPECT_EQ(card.words, (Words{"GATE", "70000", "-2", "3.5"}));
    EXPECT_EQ(card.line, "  GATE  70000 -2\t3.5\n");
    EXPECT_EQ(card.line_number, 3);
    // The position is the byte offset of the line's start, leading blanks included: 8 for
    // ">>START" and 7 for "! note", each with its line end, make 15.
    EXPECT_EQ(card.position, static_cast<long>(deck.find("  GATE")));
    EXPECT_TRUE(card.is("gate"));
    EXPECT_EQ(card.int_word(1), 70000 - 65536);  // the low 16 bits
    EXPECT_EQ(card.int_word(2), -2);
    EXPECT_EQ(card.float_word(3), 3.5f);
    EXPECT_TRUE(card.has(3));
    EXPECT_FALSE(card.has(4));
}

// Runs the two passes over the data cards of "*NMOT" in deck; check takes the
// cards named VELF.  Returns what each pass saw and what the list received.
struct Passes {
    std::vector<std::string> checked, stored;
    DataCardCount counted;
    long end_line = 0;  // the line current when at_end ran
    std::string listed;
    Card after;  // the card read after the listed pass
};

// The deck must contain a *NMOT card, since the loop below has no other way to end. Each data card
// needs a second word, because both callbacks record words[1].
Passes run_passes(const std::string& deck, bool through_comments) {
    use_deck(deck);
    while (read_card(false).kind != DEF_CARD || cur_defcard() != NMOT) {
    }
    std::FILE* list = std::tmpfile();
    set_list_stream(list);
    Passes p;
    p.counted = read_data_cards(
        [&](const Card& c) {
            p.checked.push_back(c.words[1]);
            return c.is("VELF");
        },
        [&](const Card& c) { p.stored.push_back(c.words[1]); },
        [&](int) { p.end_line = cardline_number(); }, through_comments);
    // The reader must let go of the list before it is closed below, and the read that follows must
    // not add to it.
    set_list_stream(nullptr);
    p.after = read_card(false);
    std::rewind(list);
    char buf[256];
    while (std::fgets(buf, sizeof buf, list)) p.listed += buf;
    std::fclose(list);
    return p;
}

// The check sees GATE and refuses it, which ends the silent pass, so VELF 4 is never looked at.
// The comment between the two accepted cards counts as a line but not as a card. Afterwards the
// deck stands before GATE, which is read again.
TEST(DataCards, SilentPassThenListedPassOfTheCardsThatBelong) {
    const Passes p =
        run_passes(">>START\n*NMOT\nVELF 1\n! c\nVELF 2\nGATE 3\nVELF 4\n*STAK\n", false);
    EXPECT_EQ(p.checked, (Words{"1", "2", "3"}));  // the pass ends at GATE
    EXPECT_EQ(p.end_line, 6);
    EXPECT_EQ(p.counted.cards, 2);
    EXPECT_EQ(p.counted.lines, 3);
    EXPECT_EQ(p.stored, (Words{"1", "2"}));
    EXPECT_EQ(p.listed, "VELF 1\n! c\nVELF 2\n");
    EXPECT_EQ(p.after.words, (Words{"GATE", "3"}));
    EXPECT_EQ(p.after.line_number, 6);
}

TEST(DataCards, CommentsAfterTheLastCardAreListedOnlyWhenAsked) {
    const std::string deck = ">>START\n*NMOT\nVELF 1\n! one\n\n*STAK\n";
    const Passes kept = run_passes(deck, false);
    EXPECT_EQ(kept.end_line, 6);
    EXPECT_EQ(kept.counted.lines, 1);
    EXPECT_EQ(kept.listed, "VELF 1\n");
    EXPECT_EQ(kept.after.line_number, 4);
    const Passes through = run_passes(deck, true);
    EXPECT_EQ(through.counted.lines, 3);
    EXPECT_EQ(through.listed, "VELF 1\n! one\n\n");
    EXPECT_EQ(through.after.kind, DEF_CARD);
    EXPECT_EQ(through.after.line_number, 6);
}

// The end callback runs even when there are no cards: end_line is 3 and not its initial 0.
TEST(DataCards, NoDataCardsLeaveTheDeckAtTheNextOperation) {
    const Passes p = run_passes(">>START\n*NMOT\n*STAK\n", false);
    EXPECT_TRUE(p.checked.empty());
    EXPECT_EQ(p.counted.cards, 0);
    EXPECT_EQ(p.end_line, 3);
    EXPECT_EQ(p.listed, "");
    EXPECT_EQ(p.after.words, (Words{"*STAK"}));
}

TEST(LookAhead, FindsTheNextOperationOfAKindAndComesBack) {
    use_deck(">>START\n*OUTF a\n*NMOT\nVELF 1 2\n*SORT\n*STAK\n");
    read_card(false);
    read_card(false);
    const struct {
        def_cardtype stop;
        def_cardtype found;
    } cases[] = {{SORT, SORT}, {STAK, STAK}, {RESE, END}};
    for (const auto& c : cases) {
        // The predicate also accepts END, which stops the search when the wanted card is absent,
        // as with RESE. Each search starts again from *OUTF, because the one before it restored
        // the place.
        EXPECT_EQ(find_defcard([&](def_cardtype k) { return k == c.stop || k == END; }), c.found);
        EXPECT_EQ(cur_defcard(), OUTFCARD);
        EXPECT_EQ(cardline_number(), 2);
    }
}

// make_snsn_cardline works on the card just read and replaces its words. The last variant has no
// line end, so the closing bracket is the final character of the deck.
TEST(StationRange, BracketsBecomeWords) {
    for (const char* line : {"SNSN <101 110 1>\n", "SNSN < 101 110 1 >\n", "SNSN <101 110 1 >\n",
                             "SNSN <101 110 1>"}) {
        use_deck(line);
        read_card(false);
        make_snsn_cardline();
        EXPECT_EQ(words(), (Words{"SNSN", "<", "101", "110", "1", ">"})) << line;
    }
}

// Words outside the brackets, like the 5, keep their place.
TEST(StationRange, SeveralRanges) {
    use_deck("SNSN 5 <1 2>   <3 4>\n");
    read_card(false);
    make_snsn_cardline();
    EXPECT_EQ(words(), (Words{"SNSN", "5", "<", "1", "2", ">", "<", "3", "4", ">"}));
}

}  // namespace
