// The machine qlook runs on, as the program calls it: free functions over one
// installed virtual PC (screen, keyboard, printer, command processor).
#pragma once

#include <cstdint>
#include <string_view>

#include "qlook/platform/screen.h"

namespace qlook {

// Display state: colours on (1) or off (0), and the printer kind (0 IBM, 1
// Epson); both 0 at program start.
extern uint8_t colour_enabled;
extern uint8_t printer_kind;

// Makes `pc` the machine the functions below work on and binds
// `colour_enabled` to it.
void install_machine(VirtualPc* pc);
VirtualPc& machine();

// Screen modes and the text cursor.
void set_mode(int m);
void text_mode();
void graphics_mode();
void set_cursor(int row, int col);
void clear_screen();
void cursor_on();
void cursor_off();

// Keyboard: the key code of the next key; `key_waiting` gives 0 when no key
// waits and otherwise reads it.
uint8_t get_key();
uint8_t key_waiting();

// Console output at the cursor ("\n" ends a line, "\a" is the bell).
void put_char(int ch);
void write_text(std::string_view text);
void print_at(int row, int col, std::string_view text);
[[gnu::format(printf, 1, 2)]] void screen_printf(const char* format, ...);
void bell();

// Formatted console input of one number as "%d" reads it: digits typed with
// echo up to Enter, blanks and line ends skipped; false (value unchanged)
// when no number was typed.
bool console_read_int(int& value);

// Graphics.
void put_pixel(int x, int y, int colour);
void hline(int x1, int y, int x2, int colour);
void vline(int x, int y1, int y2, int colour);
void trace_vline(int x, int y1, int y2, int colour);
int read_pixel(int x, int y);
void restore_pixel(int x, int y, int value);

// Printer dump to the printer destination (see printer.h); 0 or -1.
int print_screen(int kind);

// Runs the command processor with a command tail (see command.h).
int run_command(std::string_view program, std::string_view tail);

// The display set-up questions: colours on or off, printer kind.
void display_setup();

}  // namespace qlook
