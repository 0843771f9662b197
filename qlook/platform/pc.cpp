/*
 * Forwards the program's screen, keyboard and printer calls to one installed machine, and builds
 * line input and the set-up questions on top of them. The machine must be installed before any
 * other function here is called, because the pointer is used without a check. Typed lines collect
 * in g_pending, from which console_read_int takes one number at a time, so input left over from
 * one question can answer the next.
 */
#include "qlook/platform/pc.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "qlook/platform/command.h"
#include "qlook/platform/keys.h"
#include "qlook/platform/printer.h"

namespace qlook {

// The machine is given the address of this flag, so it must stay a global that outlives the
// machine's use of it.
uint8_t colour_enabled = 0;
uint8_t printer_kind = 0;

namespace {

// Not owned: install_machine stores the pointer and nothing here deletes it.
VirtualPc* g_pc = nullptr;
PrinterSettings g_printer;
// Typed console input not yet taken by a read.
std::string g_pending;

// One line typed at the console with echo, ended by Enter.
void read_console_line() {
    // The line is kept apart from g_pending until Enter, so Backspace and Esc can only take back
    // what was typed on this line.
    std::string line;
    for (;;) {
        const uint8_t k = get_key();
        if (k == key::kEnter) {
            write_text("\n");
            g_pending += line;
            g_pending += '\n';
            return;
        }
        if (k == key::kBackspace) {
            if (!line.empty()) {
                line.pop_back();
                write_text("\b \b");
            }
        } else if (k == key::kEsc) {
            // Esc starts the line again: each typed character is rubbed out on the screen by
            // stepping back, writing a space and stepping back once more.
            for (size_t i = 0; i < line.size(); ++i) write_text("\b \b");
            // Emptied only after the loop above, which needs the old length.
            line.clear();
        } else if (k >= 0x20 && k < 0x7F && line.size() < 127) {
            // Only printable ASCII is taken; further characters after the 127th are dropped
            // without echo, so the screen matches the line.
            line += static_cast<char>(k);
            put_char(k);
        }
    }
}

// Looks at the next input character without taking it. The result of front() is valid because a
// finished line always adds at least its '\n'.
int next_pending() {
    if (g_pending.empty()) read_console_line();
    return static_cast<unsigned char>(g_pending.front());
}

}  // namespace

// A null machine may be installed to detach the old one. Printer settings are read from the
// environment again and unread typing is thrown away, so nothing carries over between machines.
void install_machine(VirtualPc* pc) {
    g_pc = pc;
    if (pc) pc->bind_colour_flag(&colour_enabled);
    g_printer = printer_settings_from_environment();
    g_pending.clear();
}

VirtualPc& machine() {
    return *g_pc;
}

void set_mode(int m) {
    g_pc->set_mode(m);
}
void text_mode() {
    g_pc->text_mode();
}
void graphics_mode() {
    g_pc->graphics_mode();
}
void set_cursor(int row, int col) {
    g_pc->set_cursor(row, col);
}
void clear_screen() {
    g_pc->clear_screen();
}
void cursor_on() {
    g_pc->cursor_on();
}
void cursor_off() {
    g_pc->cursor_off();
}
uint8_t get_key() {
    return g_pc->get_key();
}
uint8_t key_waiting() {
    return g_pc->key_waiting();
}
void put_char(int ch) {
    g_pc->put_char(static_cast<uint8_t>(ch));
}
void write_text(std::string_view text) {
    g_pc->write(text);
}
void bell() {
    g_pc->bell();
}

void print_at(int row, int col, std::string_view text) {
    g_pc->set_cursor(row, col);
    g_pc->write(text);
}

void screen_printf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    // The measuring pass below uses up ap, so the formatting pass needs a copy of its own.
    va_list ap2;
    va_copy(ap2, ap);
    const int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    // An empty result or a formatting error writes nothing. The buffer has one extra byte for the
    // terminator, which is not sent to the screen.
    if (n > 0) {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, ap2);
        g_pc->write(std::string_view(buf.data(), static_cast<size_t>(n)));
    }
    va_end(ap2);
}

// Skips white space, asking for more lines as needed, then takes an optional sign and digits. From
// "12 7" it returns 12 and leaves " 7" and the line end for the next call, which then returns 7
// without waiting for the keyboard.
bool console_read_int(int& value) {
    while (std::isspace(next_pending())) g_pending.erase(0, 1);
    size_t i = 0;
    if (g_pending[0] == '-' || g_pending[0] == '+') i = 1;
    size_t digits = i;
    while (digits < g_pending.size() && std::isdigit(static_cast<unsigned char>(g_pending[digits])))
        ++digits;
    // A sign without a digit also ends up here, as digits has not moved past i.
    if (digits == i) {
        // Not a number: the rest of the line is dropped so the next read starts afresh.
        g_pending.erase(0, g_pending.find('\n') + 1);
        return false;
    }
    long v = std::strtol(g_pending.substr(0, digits).c_str(), nullptr, 10);
    g_pending.erase(0, digits);
    value = static_cast<int>(v);
    return true;
}

void put_pixel(int x, int y, int colour) {
    g_pc->put_pixel(x, y, colour);
}
void hline(int x1, int y, int x2, int colour) {
    g_pc->hline(x1, y, x2, colour);
}
void vline(int x, int y1, int y2, int colour) {
    g_pc->vline(x, y1, y2, colour);
}
void trace_vline(int x, int y1, int y2, int colour) {
    g_pc->trace_vline(x, y1, y2, colour);
}
int read_pixel(int x, int y) {
    return g_pc->read_pixel(x, y);
}
void restore_pixel(int x, int y, int value) {
    g_pc->restore_pixel(x, y, value);
}

int print_screen(int kind) {
    const int result = qlook::print_screen(*g_pc, kind, g_printer);
    // A print that did not go out is told, without drawing over the screen.
    if (result != 0) {
        std::fprintf(stderr, "\nError: The screen cannot be printed to %s.\n",
                     g_printer.destination.c_str());
        // Through the machine, '\a' rings the bell and leaves screen and cursor alone.
        g_pc->put_char('\a');
    }
    return result;
}

int run_command(std::string_view program, std::string_view tail) {
    return qlook::run_command(*g_pc, program, tail);
}

void display_setup() {
    text_mode();
    set_cursor(2, 0);
    write_text("Set color mode - [1]:color enable [0]:color disable :");
    int n = colour_enabled;
    // Reduces any number to 0 or 1, negative ones too: -3 % 2 is -1, and (-1 + 2) % 2 is 1. When
    // no number is typed the flag keeps its value.
    if (console_read_int(n)) colour_enabled = static_cast<uint8_t>(((n % 2) + 2) % 2);
    write_text("Set printer driver  [1]:Epson printers [0]:IBM printer : ");
    n = printer_kind;
    if (console_read_int(n)) printer_kind = static_cast<uint8_t>(((n % 2) + 2) % 2);
}

}  // namespace qlook
