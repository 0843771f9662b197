#include "qlook/app/fields.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

#include "qlook/platform/keys.h"
#include "qlook/platform/pc.h"

namespace qlook {
namespace {

void clear_message_row() {
    print_at(22, 0, std::string(60, ' '));
}

// Reads characters accepted by `accept` up to Enter; false on Esc.
template <typename Accept>
bool read_field(std::string& text, Accept accept) {
    for (;;) {
        const uint8_t k = get_key();
        if (k == key::kEnter) return true;
        if (k == key::kEsc) return false;
        if (k == key::kBackspace) {
            if (!text.empty()) {
                text.pop_back();
                write_text("\b \b");
            }
        } else if (accept(k) && text.size() < kFieldLength) {
            text += static_cast<char>(k);
            put_char(k);
        } else {
            put_char('\a');
        }
    }
}

}  // namespace

std::optional<long> numeric_field(size_t* typed) {
    std::string text;
    const bool entered = read_field(text, [](uint8_t k) { return k >= '0' && k <= '9'; });
    clear_message_row();
    if (typed) *typed = text.size();
    if (!entered || text.empty()) return std::nullopt;
    // Up to 19 digits: a number past the largest long is held there, where
    // every field's range check refuses it.
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) return std::numeric_limits<long>::max();
    return value;
}

// A file-name character: letters, digits and ". _ - /", with ":" and "\"
// for names written the DOS way.
bool name_char(uint8_t k) {
    return (k < 0x80 && std::isalnum(k)) || k == '.' || k == '_' || k == '-' || k == '/' ||
           k == ':' || k == '\\';
}

NameEntry name_field() {
    NameEntry e;
    const int row = machine().cursor_row();
    const int col = machine().cursor_col();
    // The room to the right edge; a longer name shows its last characters.
    const size_t room = static_cast<size_t>(std::max(1, 79 - col));
    auto show = [&] {
        const size_t from = e.text.size() > room ? e.text.size() - room : 0;
        std::string view = e.text.substr(from);
        print_at(row, col, view + std::string(room - view.size(), ' '));
        set_cursor(row, col + static_cast<int>(view.size()));
    };
    bool entered = false;
    for (;;) {
        const uint8_t k = get_key();
        if (k == key::kEnter || k == key::kEsc) {
            entered = k == key::kEnter;
            break;
        }
        if (k == key::kBackspace) {
            if (!e.text.empty()) e.text.pop_back();
        } else if (name_char(k) && e.text.size() < kNameLength) {
            e.text += static_cast<char>(k);
        } else {
            put_char('\a');
            continue;
        }
        show();
    }
    clear_message_row();
    if (!entered)
        e.kind = NameEntry::kEscape;
    else
        e.kind = e.text.empty() ? NameEntry::kEmpty : NameEntry::kTyped;
    return e;
}

void message_line(const char* text) {
    print_at(22, 0, text);
    put_char('\a');
}

void invalid_value() {
    message_line("Invalid Value");
}

void rule_line(int row) {
    set_cursor(row, 0);
    for (int i = 0; i < 80; ++i) put_char(0xC4);
}

void cls() {
    run_command("\\command.com", "/ccls");
}

}  // namespace qlook
