/*
 * Runs the interactive side of the program: main_loop shows the main menu, sees that files are
 * chosen and passes control to the filter, spectrum, decon or edit code. The filter, spectrum and
 * decon menus share one pattern: draw a parameter screen, check that input and output start alike,
 * wait for a key, act, and redraw after anything that took over the screen. The file names, params
 * and ranges are shared state, so a window or a start record set in one menu is what the next one
 * shows and uses. Field edits go through edit_field, which keeps a value only when it passes the
 * caller's test. A static edit needs begin_edit_session, trace_display and end_edit_session in
 * that order.
 */
#include "qlook/app/menus.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/trace_io.h"
#include "qlook/app/characteristics.h"
#include "qlook/app/decon_run.h"
#include "qlook/app/fields.h"
#include "qlook/app/forms.h"
#include "qlook/app/operations.h"
#include "qlook/app/output_run.h"
#include "qlook/app/spectrum_display.h"
#include "qlook/app/state.h"
#include "qlook/app/trace_display.h"
#include "qlook/app/velocity_screen.h"
#include "qlook/platform/dos_files.h"
#include "qlook/platform/keys.h"
#include "qlook/platform/pc.h"

namespace qlook {
namespace {

#ifdef QLOOK_CGA
constexpr bool kEga = false;
#else
// Fixed at build time: F7 in main_loop opens the static edit when this is true and shows a refusal
// when it is false.
constexpr bool kEga = true;
#endif

// Shown on row 24 by both the filter and the decon screens, so a change of wording here changes
// both.
constexpr const char* kFilterKeys =
    "F1:Graphic F2:Compare F3:Change F4:Run F5:New file Esc:Exit ALT-H:Help";

// Leaves the cursor after the prompt with a question mark; reading the key is left to main_loop,
// which calls this again on each pass.
void draw_main_menu() {
    text_mode();
    print_at(0, 41, "Enhanced Data Processing  QLOOK V1.2");
    print_at(1, 41, "Quick looks at seismic trace files");
    print_at(5, 18, "M A I N    M E N U");
    static const char* const kLines[] = {"F1 :   FILTERING",
                                         "F2 :   SPECTRUM ANALYSIS",
                                         "F3 :   DECON",
                                         "F4 :   FILTER CHARACTERISTICS",
                                         "F5 :   CHANGE FILES",
                                         "F6 :   COMPARE DATA FILES",
                                         "F7 :   MANUAL STATIC EDIT",
                                         "       (CDP FILE ONLY)   ",
                                         "F8 :   VELOCITY ANALYSIS",
                                         "       (CDP FILE ONLY)   ",
                                         "Esc:   EXIT",
                                         "ALT-H: HELP"};
    // The 12 must match the number of strings in kLines. They fill rows 7 to 18, which leaves the
    // rule at row 23 and the prompt at row 24 free.
    for (int i = 0; i < 12; ++i) print_at(7 + i, 18, kLines[i]);
    rule_line(23);
    print_at(24, 0, "COMMAND: ");
    cursor_on();
    write_text("?");
}

// Shows the key summary and waits. A space leads to a second page with the batch commands, which
// waits for one more key; another key returns at once, and main_loop then draws the menu again.
void main_help() {
    text_mode();
    cls();
    print_at(4, 10, "F1: Go to Filtering Menu");
    print_at(6, 10, "F2: Go to Spectrum Analysis Menu");
    print_at(8, 10, "F3: Go to Decon Menu");
    print_at(10, 10, "F4: Analyze the characteristics of the filter specified.");
    print_at(12, 10, "F5: Change the input/output file name.");
    print_at(14, 10, "F6: Compare the input file with the ouput file on the screen.");
    print_at(16, 10, "F8: Pick stacking velocities of a CDP file (VELF cards).");
    print_at(23, 10, "Hit a space bar for  Batch mode commands. ");
    print_at(24, 10, "    other any key to go back.");
    if (get_key() != ' ') return;
    cls();
    set_cursor(0, 0);
    // In these strings the character after \xE0 must not be a hex digit, because C++ would read it
    // as part of the same escape.
    write_text(
        "(1) Filtering\n"
        "   qlook f <input file> <output file> <LC> <HC> <NOTCH> <START#> <END#>\n"
        "   where LC: Low cut frequency, HC: High cut frequency, NOTCH: in[1], out[0]\n"
        "         START#: Starting SSN# (or CDP#), END# : Ending SSN#(or CDP#)\n"
        "\n"
        "(2) Spectrum Analysis\n"
        "   qlook s <input file> [<output file>] <SSN# or CDP#> <Start time> <End time>\n"
        "\n"
        "(3) Deconvolution\n"
        "   qlook d <input file> <output file> <WHITEN(%)> <\xE0> <L> <START#> <END#>\n"
        "   where \xE0: Prediction length(2nd zero-crossing[0], Spike[1]), L: Filter length\n"
        "         START#: Starting SSN# (or CDP#), END# : Ending SSN#(or CDP#)\n"
        "\n"
        "(4) Filter Characteristics\n"
        "   qlook x <FS> <LC> <HC> <NOTCH> <L>\n"
        "   where FS: Sampling frequency, LC: Low cut frequency, HC: High cut frequency\n"
        "         NOTCH: in[1], out[0],   L: Filter length\n"
        "\n"
        "(5) Manual Static Edit\n"
        "   qlook e <input file> <output file> \n"
        "\n"
        "(6) Compare data \n"
        "   qlook c <input file> <output file> \n");
    print_at(24, 10, "Hit any key to go back.");
    get_key();
}

// First 60 header words of the first trace of a file; empty when unreadable.
std::vector<uint8_t> first_words(const char* name) {
    // 60 words of 16 bits, so a readable file yields 120 bytes.
    std::array<int16_t, 60> words{};
    seis::TraceFile f;
    if (!f.open_as(resolve_dos_name(name), seis::TraceFile::Mode::kRead, 0) ||
        seis::pread_words(f.fd(), words.data(), words.size(), 0) != seis::TraceIo::kOk)
        return {};
    std::vector<uint8_t> bytes(2 * words.size());
    // The words are turned back into bytes so that same_format can compare two headers with a
    // plain vector comparison.
    seis::encode_words(words.data(), bytes.data(), words.size());
    return bytes;
}

// The input and the output must start alike; otherwise a warning screen and
// false (back to the main menu). A file that cannot be read fails too.
bool same_format() {
    // Both files are read afresh on each call. The submenus call this before each key, so new
    // names or a rewritten output are noticed on the next pass.
    const auto in = first_words(input_name);
    const auto out = first_words(output_name);
    // Two empty vectors compare equal, so without the test for empty a pair of unreadable files
    // would pass as alike.
    if (!in.empty() && in == out) return true;
    text_mode();
    put_char('\a');
    print_at(10, 30, "Warning !!!");
    print_at(12, 20, "Input and output files have differnt format.");
    print_at(14, 20, "Please, Change file name");
    print_at(24, 10, "Hit any key to back to main menu");
    get_key();
    return false;
}

// Shows a question mark in the top left corner while it waits and blanks it once a key arrives, so
// the mark tells the user that the menu is ready for input.
int sub_menu_key() {
    print_at(0, 0, "?");
    set_cursor(0, 0);
    const uint8_t k = get_key();
    print_at(0, 0, " ");
    return k;
}

// The format goes straight to screen_printf with one int, so it must hold exactly one int
// conversion; a literal percent sign is written as %%, as in the whitening field.
void print_field(int row, int col, const char* format, int value) {
    set_cursor(row, col);
    screen_printf(format, value);
}

// The upper part shared by the parameter screens: title, files, rate and
// size, the values at column `col`.
void draw_parameter_head(const char* title, int col) {
    text_mode();
    cls();
    print_at(2, 18, title);
    print_at(4, 10, "Input Data File");
    print_at(4, col, input_name);
    // Continues at the cursor, so the data type stands directly after the input name whatever the
    // name's length.
    write_text(data_type_name(params.data_type, ranges.record_word));
    print_at(6, 10, "Output Data File");
    print_at(6, col, output_name);
    print_at(8, 10, "Sample rate");
    print_field(8, col, "%4d samples/sec", params.sample_rate);
    print_at(10, 10, "Sample size");
    print_field(10, col, "%4d samples", params.sample_count);
}

// The start takes columns 45 to 48 and the end columns 55 to 58 for numbers of up to four digits.
// edit_range places its two fields by these columns, so the format and the columns there must
// change together.
void print_range(int row, int first, int last) {
    set_cursor(row, 45);
    screen_printf("%4d  -   %4d", first, last);
}

// Edits one numeric field at (row, col) until a value passes `ok`, or none is
// given and the value kept still passes (an end kept below a new start does
// not); true when `value` was changed.
// The field is blanked before typing and after every attempt, so that the
// screen shows only the digits typed and then exactly the value kept.
template <typename Ok>
bool edit_field(int row, int col, const char* format, int16_t& value, Ok ok) {
    char shown[32];
    // The old text is formatted only to learn how many columns to blank: 60 with "%4d Hz" gives 7
    // characters, unit included. Without a format, just the four-digit number is measured.
    std::snprintf(shown, sizeof shown, format ? format : "%4d", value);
    size_t blank = std::strlen(shown);
    for (;;) {
        print_at(row, col, std::string(blank, ' '));
        set_cursor(row, col);
        cursor_on();
        size_t typed = 0;
        const auto v = numeric_field(&typed);
        print_at(row, col, std::string(typed, ' '));
        blank = typed;
        // The kept value is tested again because an earlier field may have moved its limits since
        // it was stored.
        if (!v && ok(value)) {
            // Digits typed and left with Esc must not stand for the value kept.
            print_field(row, col, format ? format : "%4d", value);
            return false;
        }
        // Nothing was typed and the old value no longer fits, so the field cannot be left. With a
        // window of 0 to 1000 and a new start of 1500, the old end 1000 fails the test and a new
        // end must be given.
        if (!v) {
            invalid_value();
            continue;
        }
        // Every field is a 16-bit word: a longer record's times still stop there.
        if (*v > std::numeric_limits<int16_t>::max()) {
            // The limit is tested on the long, before the cast: 40000 stored in 16 bits would
            // become -25536.
            invalid_value();
            continue;
        }
        if (ok(*v)) {
            value = static_cast<int16_t>(*v);
            // Without a format nothing is drawn here; those callers redraw the whole start and end
            // pair right after the call.
            if (format) print_field(row, col, format, value);
            return true;
        }
        invalid_value();
    }
}

// The start and end of the selection at (row, 45) and (row, 55): SSNs of a
// field-order file, records otherwise, each within the file's range.
void edit_range(int row) {
    // The references pick the pair to edit, so the code below serves both kinds of file and writes
    // directly into params.
    const bool field = params.data_type == 0;
    int16_t& start = field ? params.start_ssn : params.start_record;
    int16_t& end = field ? params.end_ssn : params.end_record;
    const int first = field ? ranges.file_first_ssn : ranges.file_first_record;
    const int last = field ? ranges.file_last_ssn : ranges.file_last_record;
    // Keeping the start at or below the last number in the file guarantees that the end field has
    // at least one valid answer, the last number itself.
    edit_field(row, 45, nullptr, start, [&](long v) { return v >= first && v <= last; });
    print_range(row, start, end);
    // The test sees the start just entered, because the lambda captures it by reference.
    edit_field(row, 55, nullptr, end, [&](long v) { return v >= start && v <= last; });
    print_range(row, start, end);
}

// Walks through the fields in screen order. The order matters, since the high cut is tested
// against the low cut entered just before it; at 500 samples/sec half is 250, so a low cut of 60
// allows a high cut from 61 to 250.
void change_filter_parameters() {
    const long half = params.sample_rate / 2;
    edit_field(12, 45, "%4d Hz", params.low_cut, [&](long v) { return v < half; });
    edit_field(14, 45, "%4d Hz", params.high_cut,
               [&](long v) { return v > params.low_cut && v <= half; });
    edit_field(16, 45, "%4d", params.notch, [](long v) { return v == 0 || v == 1; });
    // Acquisition data has no record range to select: row 18 holds a trace choice instead, with 0
    // for all traces.
    if (params.data_type == kAcquisitionType) {
        edit_field(18, 45, "%4d", params.trace_select, [](long v) { return v < 25; });
        return;
    }
    edit_range(18);
}

// Serves keys until Esc or until the two files stop matching. Displays, the file form and the help
// page replace the screen, so each is followed by a full redraw; a parameter change rewrites its
// own fields and needs none.
void filter_menu() {
    draw_filter_screen();
    for (;;) {
        if (!same_format()) return;
        switch (const int k = sub_menu_key()) {
            case key::kF1:
                trace_display(kGraphicDisplay);
                draw_filter_screen();
                break;
            case key::kF1 + 1:
                trace_display(kCompareDisplay);
                draw_filter_screen();
                break;
            case key::kF1 + 2:
                change_filter_parameters();
                break;
            case key::kF1 + 3:
                // A null return means there is nothing to report, and the line is left alone.
                if (const char* message = run_filter()) message_line(message);
                break;
            case key::kF1 + 4:
                // The result is not needed: the redraw shows whichever names now hold, and the
                // next pass checks them with same_format.
                single_file_form();
                draw_filter_screen();
                break;
            case key::kEsc:
                return;
            case key::kHelp:
                help_pager();
                draw_filter_screen();
                break;
            default:
                (void)k;
                put_char('\a');
        }
    }
}

constexpr const char* kSpectrumKeys = "F3:Change F4:Run F5:New file  Esc: Exit  ALT-H: Help";

// The number before the comma is the start of the selection, the same field that edit_range
// changes. Acquisition data shows the trace number alone.
void print_record_trace() {
    set_cursor(12, 50);
    if (params.data_type == kAcquisitionType)
        screen_printf("%4d", params.trace_number);
    else
        screen_printf("%4d,%4d", params.data_type == 0 ? params.start_ssn : params.start_record,
                      params.trace_number);
}

// Leaves out the blanking: after an edit this rewrites both numbers and the unit in place.
void print_window() {
    set_cursor(14, 50);
    screen_printf("%4d - %4d  msec", params.window_start, params.window_end);
}

void draw_spectrum_screen() {
    draw_parameter_head("SPECTRUM ANALYSIS PARAMETERS", 50);
    // The label follows the same data types as print_record_trace, so the heading and the number
    // pair below it must be changed together.
    print_at(12, 10,
             params.data_type == kAcquisitionType ? "Trace number"
             : params.data_type == 0              ? "SSN#, Trace#"
             : params.data_type == 3              ? "REC#, Trace#"
                                                  : "CDP#, Trace#");
    print_record_trace();
    print_at(14, 10, "Window [start - end]");
    print_window();
    print_at(16, 10, "Vertical scale(Linear[0],Log[1])");
    print_field(16, 50, "%4d", params.vertical_scale);
    print_at(18, 10, "Data file to be displayed");
    print_field(18, 50, "%4d", params.display_file);
    print_at(19, 10, "(Input[0],Output[1],Both[2])");
    rule_line(23);
    print_at(24, 0, kSpectrumKeys);
}

// A typed line of digits and commas up to Enter at the cursor; empty on Esc.
std::string typed_line() {
    std::string text;
    for (;;) {
        const uint8_t k = get_key();
        if (k == key::kEnter) break;
        // Esc drops what was typed. The caller cannot tell it from an empty line, and both keep
        // the old values.
        if (k == key::kEsc) return {};
        if (k == key::kBackspace) {
            // Backspace on an empty line does nothing, so the cursor cannot move left of the
            // field.
            if (!text.empty()) {
                text.pop_back();
                // Steps back, overwrites the last character with a blank and steps back again.
                write_text("\b \b");
            }
        } else if (((k >= '0' && k <= '9') || k == ',' || k == '-') && text.size() < kFieldLength) {
            text += static_cast<char>(k);
            put_char(k);
        } else {
            // Reached by other characters and also by a valid one once the line holds kFieldLength
            // characters.
            put_char('\a');
        }
    }
    return text;
}

// The record and trace (or the channel) at row 12; an empty line keeps them.
void change_record_trace() {
    const bool acquisition = params.data_type == kAcquisitionType;
    for (;;) {
        print_at(12, 50, std::string(kFieldLength, ' '));
        set_cursor(12, 50);
        cursor_on();
        const std::string line = typed_line();
        if (line.empty()) break;
        int first = 0, second = 0;
        // The count tells how much was typed: "12,5" gives 2, "12" gives 1 and a lone comma gives
        // 0.
        const int got = std::sscanf(line.c_str(), "%d,%d", &first, &second);
        bool ok = false;
        if (acquisition) {
            ok = got >= 1 && first >= 1 && first <= 24;
            // The parameters are written only after the whole line has passed, so a refused line
            // leaves the earlier choice intact.
            if (ok) params.trace_number = static_cast<int16_t>(first);
        } else if (params.data_type == 0) {
            // Both numbers are required here. "7,13" selects SSN 7, trace 13 when 7 lies within
            // the file; the limit of 24 traces differs from the 12 allowed for records below.
            ok = got == 2 && first >= ranges.file_first_ssn && first <= ranges.file_last_ssn &&
                 second >= 1 && second <= 24;
            if (ok)
                params.start_ssn = static_cast<int16_t>(first),
                params.trace_number = static_cast<int16_t>(second);
        } else {
            const bool record_ok =
                got >= 1 && first >= ranges.file_first_record && first <= ranges.file_last_record;
            // Type 2 needs the record number alone, and its trace is set to 1. For the other
            // record types "7" is refused because the trace is missing, and "7,13" because 13 is
            // above 12.
            ok = params.data_type == 2 ? record_ok
                                       : record_ok && got == 2 && second >= 1 && second <= 12;
            if (ok) {
                // This also moves the start of the range that the filter and decon screens show,
                // since they use the same field.
                params.start_record = static_cast<int16_t>(first);
                params.trace_number = static_cast<int16_t>(params.data_type == 2 ? 1 : second);
            }
        }
        if (ok) break;
        invalid_value();
    }
    // Wipes what was typed, or left by Esc, before the values actually kept are drawn.
    print_at(12, 50, std::string(kFieldLength, ' '));
    print_record_trace();
}

void change_spectrum_parameters() {
    change_record_trace();
    // The record length limits both ends of the window. With 2000 ms and a start of 1500, the end
    // may run from 1500 to 2000, so a start at the very end of the record still leaves one valid
    // end.
    const long length = record_length_ms(params);
    edit_field(14, 50, nullptr, params.window_start, [&](long v) { return v <= length; });
    print_window();
    edit_field(14, 58, nullptr, params.window_end,
               [&](long v) { return v <= length && v >= params.window_start; });
    print_window();
    edit_field(16, 50, "%4d", params.vertical_scale, [](long v) { return v == 0 || v == 1; });
    edit_field(18, 50, "%4d", params.display_file, [](long v) { return v >= 0 && v <= 2; });
}

// Works like filter_menu but has no F1 or F2 display, so those keys only beep. The spectrum takes
// over the screen, hence the redraw after F4.
void spectrum_menu() {
    draw_spectrum_screen();
    for (;;) {
        if (!same_format()) return;
        switch (sub_menu_key()) {
            case key::kF1 + 2:
                change_spectrum_parameters();
                break;
            case key::kF1 + 3:
                spectrum_display();
                draw_spectrum_screen();
                break;
            case key::kF1 + 4:
                single_file_form();
                draw_spectrum_screen();
                break;
            case key::kEsc:
                return;
            case key::kHelp:
                help_pager();
                draw_spectrum_screen();
                break;
            default:
                put_char('\a');
        }
    }
}

// The decon parameter screen's window and range values.
void print_decon_window() {
    set_cursor(18, 45);
    screen_printf("%4d - %4d  msec", params.window_start, params.window_end);
}

// Prints nothing for acquisition data, which has no range to select; its screen uses the space for
// a caution instead.
void print_decon_range() {
    if (params.data_type == 0)
        print_range(20, params.start_ssn, params.end_ssn);
    else if (params.data_type != kAcquisitionType)
        print_range(20, params.start_record, params.end_record);
}

// The limits here are the ones passed on to decon_run. The window fields are shared with the
// spectrum screen, so a window changed here changes there too, and a start beyond the old end
// forces a new end.
void change_decon_parameters() {
    edit_field(12, 45, "%4d %%", params.whitening, [](long v) { return v >= 0 && v <= 19; });
    edit_field(14, 45, "%4d", params.prediction_mode, [](long v) { return v >= 0 && v <= 49; });
    edit_field(16, 45, "%4d", params.decon_length, [](long v) { return v >= 0 && v <= 63; });
    const long length = record_length_ms(params);
    edit_field(18, 45, nullptr, params.window_start, [&](long v) { return v <= length; });
    print_decon_window();
    edit_field(18, 53, nullptr, params.window_end,
               [&](long v) { return v <= length && v >= params.window_start; });
    print_decon_window();
    if (params.data_type != kAcquisitionType) edit_range(20);
}

void run_decon(int steps) {
    // Whitening is kept as a whole percentage and handed over as a fraction, so 5 becomes 0.05.
    const char* message =
        decon_run(params.decon_length, params.whitening / 100.0, params.prediction_mode, steps);
    // The redraw must come before the message, because drawing the screen clears it and would wipe
    // the message line.
    if (steps == 1) draw_decon_screen();
    if (message) message_line(message);
}

// Follows the pattern of filter_menu, with two ways to run: F4 passes 0 steps, and F7 passes 1,
// after which run_decon redraws the screen.
void decon_menu() {
    draw_decon_screen();
    for (;;) {
        if (!same_format()) return;
        switch (sub_menu_key()) {
            case key::kF1:
                trace_display(kGraphicDisplay);
                draw_decon_screen();
                break;
            case key::kF1 + 1:
                trace_display(kCompareDisplay);
                draw_decon_screen();
                break;
            case key::kF1 + 2:
                change_decon_parameters();
                break;
            case key::kF1 + 3:
                run_decon(0);
                break;
            case key::kF1 + 6:
                run_decon(1);
                break;
            case key::kF1 + 4:
                single_file_form();
                draw_decon_screen();
                break;
            case key::kEsc:
                return;
            case key::kHelp:
                help_pager();
                draw_decon_screen();
                break;
            default:
                put_char('\a');
        }
    }
}

// A message the main menu would draw over at once: shown until a key.
void tell(const char* message) {
    message_line(message);
    print_at(24, 10, "Hit any key to go back.");
    get_key();
}

void compare_files() {
    // A form left with Esc returns 99, which fails this test, so nothing is displayed.
    if (compare_file_form() <= 2) trace_display(kCompareDisplay);
}

// The static edit of files the single-file form chose without a copy, as
// "qlook e INPUT OUTPUT" does it: a new output starts as a copy of the
// input; an output that exists and is not a copy of the input may hold an
// earlier edit, so the user chooses to edit it again, to start again from
// the input or to leave it, and it is not touched before the first
// confirmed move.
void edit_chosen_files() {
    std::string source;  // what the first move copies: empty, the output itself
    if (!file_exists(output_name)) {
        std::string err;
        // The run is opened here, before the edit session, so a failed copy is reported and the
        // session never starts.
        if (!open_run(input_name, err)) {
            tell((std::string("Error: The input file cannot be copied to ") + output_name + " (" +
                  err + ").")
                     .c_str());
            return;
        }
        // The copy holds every byte the form found, unless the input was
        // cut under it.
        struct stat st {};
        const int64_t copied =
            ::stat(output_file(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
        // A size that cannot be read counts as -1 and so as too short. The partial copy is
        // discarded before the message waits for a key; a copy longer than the size noted earlier
        // is accepted.
        if (copied < ranges.file_bytes) {
            discard_run();
            tell((std::string("Error: ") + input_name +
                  " changed during the run: it ends at byte " + std::to_string(copied) +
                  ", it held " + std::to_string(ranges.file_bytes) + " bytes.")
                     .c_str());
            return;
        }
    } else {
        // The refusal comes first, before the existing output is compared with the input or
        // offered for editing.
        if (const char* refusal = output_refusal()) {
            tell(refusal);
            return;
        }
        if (!same_format()) return;
        // An output identical to the input holds no earlier edit, so the question is skipped and
        // the source stays empty.
        if (!same_bytes(input_name, output_name)) {
            text_mode();
            cls();
            set_cursor(0, 0);
            switch (ask_about_earlier_edit()) {
                case EarlierEdit::kResume:
                    break;
                case EarlierEdit::kNewCopy:
                    // Only the name is noted. The output keeps its earlier edit until a first
                    // confirmed move makes the new copy.
                    source = input_name;
                    break;
                case EarlierEdit::kLeave:
                    return;
            }
        }
    }
    // Reached with an empty source for a new output, an identical copy or a resumed edit, and with
    // the input's name when the user starts again.
    begin_edit_session(true, source);
    trace_display(kStaticEditDisplay);
    // The session must be closed even if nothing was moved; a message is returned only when there
    // is something to tell.
    if (const char* m = end_edit_session()) tell(m);
}

}  // namespace

// Rows 12 to 18 and column 45 are repeated in change_filter_parameters and edit_range, which blank
// and rewrite the values in place, so a field moved here must be moved there as well.
void draw_filter_screen() {
    draw_parameter_head("F I L T E R   P A R A M E T E R S", 45);
    print_at(12, 10, "Low-cut frequency");
    print_field(12, 45, "%4d Hz", params.low_cut);
    print_at(14, 10, "High-cut frequency");
    print_field(14, 45, "%4d Hz", params.high_cut);
    print_at(16, 10, "Notch filter(out[0],in[1])");
    print_field(16, 45, "%4d", params.notch);
    switch (params.data_type) {
        case kAcquisitionType:
            print_at(18, 10, "Trace number (all[0],single[#])");
            print_field(18, 45, "%4d", params.trace_select);
            break;
        case 0:
            print_at(18, 10, "Source sequence (start - end)");
            print_range(18, params.start_ssn, params.end_ssn);
            break;
        default:
            print_at(
                18, 10,
                params.data_type == 3 ? "RECORD number (start - end)" : "CDP number (start - end)");
            print_range(18, params.start_record, params.end_record);
    }
    rule_line(23);
    print_at(24, 0, kFilterKeys);
}

// Draws labels and current values at the positions change_decon_parameters edits. The key line is
// the one of the filter screen.
void draw_decon_screen() {
    draw_parameter_head("D E C O N    P A R A M E T E R S", 45);
    print_at(12, 10, "Whitening(%)");
    print_field(12, 45, "%4d %%", params.whitening);
    print_at(14, 10, "Prediction length(\xE0)");
    print_field(14, 45, "%4d", params.prediction_mode);
    print_at(15, 10, "(Spike[\xE0=1],2nd zero-crossing[\xE0=0]");
    print_at(16, 10, "Filter length");
    print_field(16, 45, "%4d", params.decon_length);
    print_at(18, 10, "Window [start - end]");
    print_decon_window();
    switch (params.data_type) {
        case kAcquisitionType:
            // Takes the place of the range, which acquisition data does not have. The beep sounds
            // on each redraw, not just on the first visit.
            print_at(22, 10, "Caution!! change file name!!.");
            put_char('\a');
            break;
        case 0:
            print_at(20, 10, "Source sequence (start - end)");
            break;
        case 3:
            print_at(20, 10, "RECORD number (start - end)");
            break;
        default:
            print_at(20, 10, "CDP number (start - end)");
    }
    print_decon_range();
    rule_line(23);
    print_at(24, 0, kFilterKeys);
}

void help_pager() {
    text_mode();
    // At most 3000 bytes are read, so text beyond that is not shown. If the file cannot be opened,
    // n stays 0 and just the closing line appears.
    std::vector<char> text(3000);
    size_t n = 0;
    if (FILE* f = std::fopen(help_file_path(), "rb")) {
        n = std::fread(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    set_cursor(0, 0);
    int lines = 0;
    for (size_t i = 0; i < n; ++i) {
        put_char(static_cast<uint8_t>(text[i]));
        // Lines are counted by carriage returns, so the help text must end its lines with one for
        // the paging to work.
        if (text[i] != '\r') continue;
        ++lines;
        if (lines % 25 == 24) {
            // A page is 24 lines on rows 0 to 23 with the notice below them:
            // nothing scrolls, so the first line of the file stays in view,
            // and the next page starts on row 0.
            print_at(24, 0, "--------More <any key>,  stop<ESC>  --------");
            // Esc ends the text but not the pager: the closing line is still drawn and waits for
            // one more key.
            if (get_key() == key::kEsc) break;
            clear_screen();
            set_cursor(0, 0);
            lines = 0;
            // The line feed that belongs to the carriage return just shown is skipped; printed on
            // the cleared screen, it would push the new page down to row 1.
            if (i + 1 < n && text[i + 1] == '\n') ++i;
        }
    }
    print_at(24, 0, "--------Go back <any key> -----");
    get_key();
}

// Repeats menu, key and action until Esc. While files_chosen is false, a key other than Esc, F6 or
// F8 first opens the single-file form, and then goes on to its own action if the input exists.
void main_loop(bool files_chosen) {
    for (;;) {
        draw_main_menu();
        const uint8_t k = get_key();
        if (k == key::kEsc) return;
        // The velocity analysis names its own files.
        if (k == key::kF1 + 7) {
            // Handled before the check for chosen files, so it neither opens the form nor changes
            // files_chosen.
            velocity_menu();
            continue;
        }
        if (!files_chosen) {
            if (k == key::kF1 + 5) {
                compare_files();
                // Both names must exist, since a comparison form that was left early may not have
                // set a usable pair.
                files_chosen = file_exists(input_name) && file_exists(output_name);
                continue;
            }
            // F7 chooses the files of a static edit, which copies nothing yet.
            const bool edit = kEga && k == key::kF1 + 6;
            const bool chosen = single_file_form(edit ? FormCopy::kForEdit : FormCopy::kNow);
            // Tests the file, not the form's result: a form left with Esc still counts as a choice
            // when the name it kept exists.
            if (!file_exists(input_name)) continue;
            files_chosen = true;
            // F5 has just been served by the form above; going on to the switch would open it a
            // second time.
            if (k == key::kF1 + 4) continue;
            // The edit is complete here for the same reason. It runs only if the form was
            // finished, even though files_chosen is already set by then.
            if (edit) {
                if (chosen) edit_chosen_files();
                continue;
            }
        }
        switch (k) {
            case key::kF1:
                filter_menu();
                break;
            case key::kF1 + 1:
                spectrum_menu();
                break;
            case key::kF1 + 2:
                decon_menu();
                break;
            case key::kF1 + 3:
                characteristics_screen();
                break;
            case key::kF1 + 4:
                single_file_form();
                break;
            case key::kF1 + 5:
                compare_files();
                break;
            case key::kF1 + 6:
                if (!kEga) {
                    // The refusal stays until a key, which only takes it away.
                    print_at(23, 0, "This function works onlyu on EGA graphics");
                    get_key();
                    break;
                }
                // Raw and acquisition data have no static edit: the form
                // chooses CDP files, and the edit decides what to copy.
                if (params.data_type == kAcquisitionType || params.data_type == 0) {
                    // The edit depends on the form's result, so Esc returns to the menu and the
                    // old files are not edited.
                    if (single_file_form(FormCopy::kForEdit)) edit_chosen_files();
                    break;
                }
                // The edit writes the second file: it must be laid out as the
                // first, and be another file than the input.
                if (params.data_type >= 1 && params.data_type <= 3 && same_format()) {
                    if (const char* refusal = output_refusal()) {
                        tell(refusal);
                        break;
                    }
                    // No source is named, unlike in edit_chosen_files when a new copy is wanted:
                    // these files were chosen earlier, and the edit works on the output as it
                    // stands.
                    begin_edit_session(true);
                    trace_display(kStaticEditDisplay);
                    if (const char* m = end_edit_session()) tell(m);
                }
                break;
            case key::kHelp:
                main_help();
                break;
            default:
                put_char('\a');
        }
    }
}

}  // namespace qlook
