// tremo's deck reader on any bytes: the start card, every line split into
// words, every word read as the card fields are, operation cards named, and
// SN and SNSN cards read as the sort reads them.  A card error ends a run:
// here it throws RunAborted (as on tremo's worker-free ordered path), and
// the next input starts afresh.
#include <cstdio>

#include "tests/fuzz/fuzz_file.h"
#include "tremo/control/card.h"
#include "tremo/control/print.h"
#include "tremo/geometry/shotutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::quiet_stdout();
    const std::string& path = fuzzsupport::write_input(data, size, ".dck");
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    MessageModeScope scope(MessageMode::kOrdered, nullptr);
    open_deck(f, "fuzz.dck");
    try {
        read_startcard();
        for (int n = 0; n < 4096; ++n) {
            Card c = read_card(false);
            if (c.kind == END_OF_DECK) break;
            for (int i = 0; i < c.size(); ++i) {
                (void)c.int_word(i);
                (void)c.float_word(i);
            }
            if (c.kind == DEF_CARD) {
                (void)define_defcard();
                continue;
            }
            if (c.kind != DATA_CARD) continue;
            for (int i = 0; i < num_cardword(); ++i) {
                (void)int_cardword(static_cast<int>(i));
                (void)float_cardword(i);
                (void)string_cardword(i);
            }
            if (c.is("SN")) (void)read_sn_card(c, SN_OFFSET_FIELD, 1, 48);
            if (c.is("SNSN")) {
                const Card spaced = prepare_snsn_card();
                (void)ssn_count(spaced, SNSN_OFFSET_FIELD);
                (void)read_sn_card(spaced, SNSN_OFFSET_FIELD, 1, 48);
            }
        }
    } catch (const RunAborted&) {
    }
    close_deck();
    return 0;
}
