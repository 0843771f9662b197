// Decoding of the bytes a terminal sends for keys into key words: the xterm,
// tmux/screen, rxvt and Linux console forms are known, and the terminal
// backend adds the sequences its terminfo entry names. Pure: no terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qlook {

struct DecodedKey {
    enum Status {
        KEY,        // `word` is a key word; `consumed` bytes were used
        NEED_MORE,  // the bytes so far may start a longer sequence
        SKIP,       // `consumed` bytes mean no key (a character without a glyph)
    } status = SKIP;
    uint16_t word = 0;
    size_t consumed = 0;
};

class TerminalKeyDecoder {
  public:
    TerminalKeyDecoder();

    // Adds (or overrides) a sequence, as from terminfo.
    void add(std::string_view sequence, uint16_t word);

    // Decodes the start of `bytes` (not empty). With `final` set no further
    // bytes will follow soon (the escape delay has passed), so a lone Esc is
    // the Esc key rather than the start of a sequence.
    DecodedKey decode(std::string_view bytes, bool final) const;

  private:
    std::vector<std::pair<std::string, uint16_t>> table_;
};

}  // namespace qlook
