/*
 * Runs one command given on the command line, without the menus: the first letter of the first
 * word picks the form, then come file names and numbers. run_batch settles the names, parses the
 * numbers, reads the input's header into the shared params and ranges, and checks the numbers
 * against them before it stores them in params for the processing and display code. F and D work
 * on a temporary copy of the input, which commit puts in the output's place at the end. Errors
 * leave through fail, which drops that copy and reports the text.
 */
#include "qlook/app/batch.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "common/foreign_format.h"
#include "qlook/app/characteristics.h"
#include "qlook/app/decon_run.h"
#include "qlook/app/fields.h"
#include "qlook/app/forms.h"
#include "qlook/app/menus.h"
#include "qlook/app/operations.h"
#include "qlook/app/output_run.h"
#include "qlook/app/spectrum_display.h"
#include "qlook/app/state.h"
#include "qlook/app/trace_display.h"
#include "qlook/platform/dos_files.h"
#include "qlook/platform/pc.h"

namespace qlook {

// Keeps the text of failures beside what goes to the screen; fail appends to it.
std::string batch_log;

namespace {

// What run_batch returns for any failure; success, and leaving an earlier edit untouched, return
// 0.
constexpr int kFailed = 1;

// Type 0 is numbered by SSN, type 3 by RECORD, and every other type is reported as CDP.
const char* start_message(int type) {
    return type == 0   ? "\nError: Bad Starting SSN#.\nTry again.\n"
           : type == 3 ? "\nError: Bad Starting RECORD#.\nTry again.\n"
                       : "\nError: Bad Starting CDP#.\nTry again.\n";
}

const char* end_message(int type) {
    return type == 0   ? "\nError: Bad End SSN#.\nTry again.\n"
           : type == 3 ? "\nError: Bad End RECORD#.\nTry again.\n"
                       : "\nError: Bad End CDP#.\nTry again.\n";
}

// START# and END# of the filtering and deconvolution forms.
const char* check_range(int start, int end, const AnalysisParams& params,
                        const FileRanges& ranges) {
    // Type 0 is held to the SSN limits of the file and all other types to its record limits.
    const int type = params.data_type;
    const int first = type == 0 ? ranges.file_first_ssn : ranges.file_first_record;
    const int last = type == 0 ? ranges.file_last_ssn : ranges.file_last_record;
    if (start < first || start > last) return start_message(type);
    // An end equal to the start is a valid range of one. The lower file limit needs no test here,
    // since start has already passed it.
    if (end < start || end > last) return end_message(type);
    return nullptr;
}

// The values come from batch_numbers as 16-bit numbers, so the casts lose nothing. Only the pair
// that belongs to the data type is changed.
void store_range(int start, int end) {
    if (params.data_type == 0) {
        params.start_ssn = static_cast<int16_t>(start);
        params.end_ssn = static_cast<int16_t>(end);
    } else {
        params.start_record = static_cast<int16_t>(start);
        params.end_record = static_cast<int16_t>(end);
    }
}

// The record map of the input; false with the message when the input is not
// whole traces of one length.
bool build_map(std::string& message) {
    // Other types have no record map, so they pass without one.
    if (params.data_type < 1 || params.data_type > 3) return true;
    std::string problem;
    // A false result counts as an error only when it comes with a problem text; without one the
    // run goes on.
    if (build_record_map(input_name, params.sample_count, ranges.record_word, record_map, ranges,
                         &problem) ||
        problem.empty())
        return true;
    message = "\nError: " + problem + ".\nTry again.\n";
    return false;
}

// The output's copy of the input, under a temporary name until the run ends.
bool copy_input(std::string& message) {
    write_text("\nWait for copying a data file\n");
    std::string err;
    if (open_run(input_name, err)) {
        // The copy holds every byte the checks found, unless the input was
        // cut under the run.
        struct stat st {};
        // A copy whose size cannot be read counts as -1 and so fails the comparison with the size
        // in ranges.
        const int64_t copied =
            ::stat(output_file(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
        // A longer copy is accepted, as an input that grew still holds all the bytes that were
        // checked.
        if (copied >= ranges.file_bytes) return true;
        discard_run();
        message = std::string("\nError: The input file ") + input_name +
                  " changed during the run: it ends at byte " + std::to_string(copied) +
                  ", it held " + std::to_string(ranges.file_bytes) + " bytes.\nTry again.\n";
        return false;
    }
    message = std::string("\nError: The input file cannot be copied to ") + output_name + " (" +
              err + ").\nTry again.\n";
    return false;
}

// The run's copy replaces the output.
bool commit(std::string& message) {
    std::string err;
    // Called only after the processing has returned no error, so a failed run never reaches the
    // output's name.
    if (commit_run(err)) return true;
    message =
        std::string("\nError: ") + output_name + " cannot be written (" + err + ").\nTry again.\n";
    return false;
}

// For a SEG-Y, SU or SEG-2 file, the message that names its format and the
// command that converts it; otherwise message.
std::string foreign_or(const std::string& name, const std::string& message) {
    // The name goes through resolve_dos_name first, so that the hint is looked up for the file as
    // it is named on disk.
    const std::string hint = seis::foreign_format_hint(resolve_dos_name(name));
    return hint.empty() ? message : "\nError: " + hint + "\n";
}

// The common way out for errors. It is also called before any copy has been opened, and after
// copy_input has already discarded one, so discard_run has to accept having nothing to drop. The
// return value lets callers end with a single statement.
int fail(const std::string& message, bool with_bell = false) {
    discard_run();
    write_text(message);
    batch_log += message;
    if (with_bell) put_char('\a');
    return kFailed;
}

// The record the compare form shows must be in the file.
const char* check_shown_record(int number) {
    // SSN limits apply to type 0 and record limits to the rest; both ends of the range are
    // allowed.
    if (params.data_type == 0)
        return number < ranges.file_first_ssn || number > ranges.file_last_ssn
                   ? "\nError: Bad SSN#.\nTry again.\n"
                   : nullptr;
    if (number >= ranges.file_first_record && number <= ranges.file_last_record) return nullptr;
    return params.data_type == 3 ? "\nError: Bad RECORD#.\nTry again.\n"
                                 : "\nError: Bad CDP#.\nTry again.\n";
}

}  // namespace

// Only the first character counts, in either case, so "f" and "Filter" both give F. An empty word
// or another letter gives 0. The cast to unsigned char is needed because toupper is undefined for
// negative values.
char batch_letter(const std::string& word) {
    if (word.empty()) return 0;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    return std::string_view("FSDXEC").find(c) == std::string_view::npos ? 0 : c;
}

// All or nothing: the first bad argument ends the parse with its text in message, and no partial
// list is returned.
std::optional<std::vector<int16_t>> batch_numbers(const std::vector<std::string>& args,
                                                  std::string& message) {
    if (args.size() > kMaxBatchNumbers) {
        message = "\nError: Too many numbers on the command line.\nTry again.\n";
        return std::nullopt;
    }
    std::vector<int16_t> out;
    for (const std::string& a : args) {
        int16_t v = 0;
        // from_chars does not take a leading plus sign, so one is stepped over: "+12" gives 12.
        const char* begin = a.data() + (!a.empty() && a[0] == '+' ? 1 : 0);
        const auto [end, ec] = std::from_chars(begin, a.data() + a.size(), v);
        // The whole argument must be used up. "12a" stops early, "40000" does not fit 16 bits, and
        // "+" or an empty word leaves no digits; all are refused.
        if (ec != std::errc() || end != a.data() + a.size() || begin == end) {
            message = "\nError: " + a + " is not a valid number.\nTry again.\n";
            return std::nullopt;
        }
        out.push_back(v);
    }
    return out;
}

// The least count for each form, which lets the checks below index their list without testing its
// size. X may take a sixth number, and E takes none.
size_t numbers_needed(char letter) {
    switch (letter) {
        case 'F':
            return 5;
        case 'S':
            return 4;
        case 'D':
            return 7;
        case 'X':
            return 5;
        case 'C':
            return 1;
        default:
            return 0;
    }
}

// The order is low cut, high cut, notch, start, end, and the list must hold all five. The texts
// are constants, with null for a valid list.
const char* check_filter(const std::vector<int16_t>& p, const AnalysisParams& analysis,
                         const FileRanges& file_ranges) {
    // Half the sample rate is the highest frequency the samples can carry. At a rate of 500 the
    // low cut may be 0 to 249 and the high cut anything from the low cut up to 250.
    const int half = analysis.sample_rate / 2;
    if (p[0] < 0 || p[0] >= half) return "\nError: Bad lowcut frequency.\nTry again.\n";
    if (p[1] < p[0] || p[1] > half) return "\nError: Bad Highcut frequency.\nTry again.\n";
    if (p[2] != 0 && p[2] != 1) return "\nError: Bad Notch parameter.\nTry again.\n";
    return check_range(p[3], p[4], analysis, file_ranges);
}

// The order is record or SSN, trace, window start, window end. The trace number is tested only for
// type 0, but it must be given for the other types too, to keep the window in its place.
const char* check_spectrum(const std::vector<int16_t>& p, const AnalysisParams& analysis,
                           const FileRanges& file_ranges) {
    const int type = analysis.data_type;
    const long length = record_length_ms(analysis);
    if (type == 0 && (p[0] < file_ranges.file_first_ssn || p[0] > file_ranges.file_last_ssn))
        return "\nError: Bad SSN#.\nTry again.\n";
    if (type != 0 && (p[0] < file_ranges.file_first_record || p[0] > file_ranges.file_last_record))
        return type == 3 ? "\nError: Bad RECORD#.\nTry again.\n"
                         : "\nError: Bad CDP#.\nTry again.\n";
    if (type == 0 && (p[1] < 1 || p[1] > file_ranges.traces_per_record))
        return "\nError: Bad trace#.\nTry again.\n";
    // The start must lie before the end of the trace, while the window's end may fall on it: with
    // a length of 2000 ms, 1999 to 2000 passes and a start of 2000 does not.
    if (p[2] < 0 || p[2] >= length) return "\nError: Bad starting time.\nTry again.\n";
    if (p[3] < p[2] || p[3] > length) return "\nError: Bad ending time.\nTry again.\n";
    return nullptr;
}

// The order is whitening, prediction, filter length, window start, window end, then the range,
// whose limits depend on the data type. Only the window and the range are measured against the
// file; the first three have fixed limits.
const char* check_decon(const std::vector<int16_t>& p, const AnalysisParams& analysis,
                        const FileRanges& file_ranges) {
    if (p[0] < 0 || p[0] > 10) return "\nError: Too big or invalid whitening(%).\nTry again.\n";
    if (p[1] < 0 || p[1] > 31)
        return "\nError: Too big or invalid prediction length\n Tray again.\n";
    if (p[2] < 10 || p[2] > 100) return "\nError: Too big or small filter length.\nTry again.\n";
    // The window must lie in the trace.
    const long length = record_length_ms(analysis);
    if (p[3] < 0 || p[3] >= length) return "\nError: Bad starting time.\nTry again.\n";
    if (p[4] < p[3] || p[4] > length) return "\nError: Bad ending time.\nTry again.\n";
    return check_range(p[5], p[6], analysis, file_ranges);
}

// This form reads no file, so the sample rate is itself the first number. A rate of 0 or 1 passes
// the first test but is refused at the low cut, because half of it is 0 and no low cut lies below
// that.
const char* check_response(const std::vector<int16_t>& p) {
    if (p[0] < 0) return "\nError: Bad sample rate.\nTry again.\n";
    const int half = p[0] / 2;
    if (p[1] < 0 || p[1] >= half) return "\nError: Bad lowcut frequency.\nTry again.\n";
    if (p[2] < p[1] || p[2] > half) return "\nError: Bad Highcut frequency.\nTry again.\n";
    if (p[3] != 0 && p[3] != 1) return "\nError: Bad Notch parameter.\nTry again.\n";
    if (p[4] < 0 || p[4] > 100) return "\nError: Bad filter length.\nTry again.\n";
    return nullptr;
}

// args must hold at least the command word. Returns 0 or kFailed, and the text of a failure has
// been written by then.
int run_batch(const std::vector<std::string>& args) {
    const char letter = batch_letter(args[0]);
    if (letter == 0) return fail("\nInvalid function command.\nTry again.\n");

    // Every check comes before the output is touched: the forms that write
    // (f, d, e) make their copy of the input only once all have passed.
    size_t numbers_from = 1;
    bool has_output = false;
    bool resume = false;  // "qlook e <file>": the file itself is edited
    const bool writes = letter == 'F' || letter == 'D' || letter == 'E';
    // X takes no file names, so its numbers start right after the letter.
    if (letter != 'X') {
        // The system's words, then what is really the matter with the name.
        if (args.size() < 2) return fail("\nSuch an input file is not found.\nTry again.\n", true);
        if (!file_exists(args[1].c_str()))
            return fail("\nSuch an input file is not found.\nTry again.\n" +
                            input_file_problem(args[1].c_str()) + "\n",
                        true);
        // The lengths are tested before set_name, because the name buffers hold kNameSize
        // characters with the terminator.
        if (args[1].size() >= kNameSize || (args.size() > 2 && args[2].size() >= kNameSize))
            return fail("\nError: A file name is longer than " + std::to_string(kNameSize - 1) +
                        " characters.\nTry again.\n");
        set_name(input_name, args[1].c_str());
        // The output name starts as the input name; this stands for an edit in place and for a
        // spectrum without a second file.
        set_name(output_name, args[1].c_str());
        if (writes && args.size() > 2) {
            // The output is not the input (under any name) and is a plain file,
            // or none yet.
            const std::string& out = args[2];
            // The input under another spelling is named as given.
            const std::string input = out == args[1] ? "" : " " + args[1];
            // same_file compares the files and not the spelling, so another path to the input is
            // caught as well. For E the text adds how to continue on the same file.
            if (same_file(args[1], out))
                return fail(
                    "\nError: The output file " + out + " is the input file" + input +
                        (letter == 'E' ? "; to go on editing it, name it alone: qlook e " + out
                                       : "") +
                        ".\nTry again.\n",
                    true);
            // The edit's log is written beside the output.
            if (letter == 'E' && same_file(args[1], resolve_dos_name(out) + ".log"))
                return fail("\nError: The log " + out + ".log is the input file " + args[1] +
                                ".\nTry again.\n",
                            true);
            if (!output_name_problem(out).empty())
                return fail(
                    "\nError: The input file cannot be copied to " + out + ".\nTry again.\n", true);
            set_name(output_name, out.c_str());
            has_output = true;
            numbers_from = 3;
        } else if (letter == 'E' && args.size() == 2) {
            resume = true;
            // For S and C the second name is a file to show and not one to write, so it must
            // exist. If it does not, S takes that word as its first number, while C ends in the
            // error below.
            numbers_from = 2;
        } else if (!writes && args.size() > 2 && file_exists(args[2].c_str())) {
            set_name(output_name, args[2].c_str());
            has_output = true;
            numbers_from = 3;
        } else if (letter == 'S') {
            numbers_from = 2;
        } else {
            return fail("\nSuch an output file is not found.\nTry again.\n", true);
        }
    }

    std::string message;
    // With no words left the range is empty, and the count check below decides whether the form
    // can do without numbers.
    const auto p = batch_numbers(
        {args.begin() + static_cast<long>(std::min(numbers_from, args.size())), args.end()},
        message);
    if (!p) return fail(message);
    if (p->size() < numbers_needed(letter))
        return fail("\nError: Too few numbers on the command line.\nTry again.\n");

    if (letter != 'X') {
        std::string problem;
        // Fills params and ranges, on which the checks of every form but X depend. A file that
        // fails here may be of a known foreign format, in which case foreign_or replaces the
        // general text.
        switch (read_header_values(input_name, params, ranges, header_buffer, &problem)) {
            case HeaderStatus::kOk:
                break;
            case HeaderStatus::kInvalidType:
                return fail(
                    foreign_or(input_name, "\nError: Invalid seismic data type for QLOOK!\n"));
            case HeaderStatus::kBadTraces:
                return fail(foreign_or(input_name, "\nError: " + problem + ".\nTry again.\n"));
            default:
                return fail(foreign_or(
                    input_name, "\nError: The input is not a readable trace file.\nTry again.\n"));
        }
    }

    const std::vector<int16_t>& n = *p;
    switch (letter) {
        case 'F': {
            // Run once before the map so that bad numbers are refused without building it, and
            // again afterwards because build_map may change ranges.
            if (const char* m = check_filter(n, params, ranges)) return fail(m);
            if (!build_map(message)) return fail(message);
            // A full map ends before the file does: the range must lie in it.
            if (const char* m = check_filter(n, params, ranges)) return fail(m);
            params.low_cut = n[0];
            params.high_cut = n[1];
            params.notch = n[2];
            store_range(n[3], n[4]);
            // The copy is made after the last check, so a refused command leaves no temporary
            // file. From here on each failure passes through fail, which discards the copy.
            if (!copy_input(message)) return fail(message, true);
            cls();
            draw_filter_screen();
            if (const char* m = run_filter())
                return fail(std::string("\n") + m + "\nTry again.\n", true);
            return commit(message) ? 0 : fail(message, true);
        }
        case 'S': {
            // The map comes first here, so one check against the final ranges is enough.
            if (params.data_type != 0 && !build_map(message)) return fail(message);
            if (const char* m = check_spectrum(n, params, ranges)) return fail(m);
            // Other types show trace 1 whatever was typed, matching check_spectrum, which does not
            // test the number for them.
            params.trace_number = params.data_type == 0 ? n[1] : 1;
            // Both fields are set, so the display finds the record whichever one its data type
            // uses.
            params.start_ssn = params.start_record = n[0];
            params.window_start = n[2];
            params.window_end = n[3];
            params.vertical_scale = 0;
            params.display_file = has_output ? 2 : 0;
            // Starts true and is handed over by address, so the display can report a failed read.
            // text_mode runs before the failure is written, so that the text lands on the text
            // screen.
            bool read = true;
            spectrum_display(&read);
            text_mode();
            if (!read) return fail("\nError: the trace cannot be read.\nTry again.\n");
            return 0;
        }
        case 'D': {
            // Checked before and after the map for the same reason as in F.
            if (const char* m = check_decon(n, params, ranges)) return fail(m);
            if (!build_map(message)) return fail(message);
            if (const char* m = check_decon(n, params, ranges)) return fail(m);
            params.whitening = n[0];
            params.prediction_mode = n[1];
            params.decon_length = n[2];
            // The range is the last pair of the list and the window the pair before it, the order
            // check_decon tested.
            store_range(n[5], n[6]);
            params.window_start = n[3];
            params.window_end = n[4];
            // Asked before copy_input, so a refused filter length costs no copy of the file.
            if (const char* m = decon_refusal(params.decon_length))
                return fail(std::string("\n") + m + "\nTry again.\n");
            if (!copy_input(message)) return fail(message, true);
            cls();
            draw_decon_screen();
            // Whitening is typed in percent and passed as a fraction: 5 becomes 0.05.
            if (const char* m = decon_run(params.decon_length, params.whitening / 100.0,
                                          params.prediction_mode, 0))
                return fail(std::string("\n") + m + "\nTry again.\n", true);
            return commit(message) ? 0 : fail(message, true);
        }
        case 'X': {
            if (const char* m = check_response(n)) return fail(m);
            params.low_cut = n[1];
            params.high_cut = n[2];
            params.notch = n[3];
            show_response(n[0], n[1], n[2], n[3], n[4]);
            // The optional sixth number chooses what follows the plot: 1 prints it once, 2 waits
            // for keys, and anything else returns at once.
            const int after = n.size() > 5 ? n[5] : 0;
            bool printed = true;
            if (after == 1) printed = print_screen(1) == 0;
            // Each P prints again and any other key ends the wait. print_screen stands left of the
            // && so that it still runs after an earlier failure, and one failed print keeps
            // printed false to the end.
            if (after == 2)
                for (uint8_t k = get_key(); k == 'P' || k == 'p'; k = get_key())
                    printed = print_screen(1) == 0 && printed;
            text_mode();
            if (!printed) return fail("\nError: The screen cannot be printed.\nTry again.\n");
            return 0;
        }
        case 'E': {
            // The edit moves traces of CDP gathers, stacks or sorted records.
            if (params.data_type < 1 || params.data_type > 3)
                return fail("\nError: Manual static edit works on CDP files only.\nTry again.\n");
            if (!build_map(message)) return fail(message);
            // A new output starts as a copy of the input; a file edited again
            // is copied at the first move of the session.  An existing output
            // that is not a copy of the input holds earlier work: the user
            // chooses to go on editing it or to start again from the input,
            // and it is not touched before the first move.
            std::string source;
            // An output that equals the input holds no work to lose, so it is copied over without
            // a question.
            if (!resume && file_exists(output_name) && !same_bytes(input_name, output_name)) {
                switch (ask_about_earlier_edit()) {
                    case EarlierEdit::kResume:
                        resume = true;
                        break;
                    // resume is set here too, which skips the immediate copy below; source then
                    // tells the session to start from the input instead of the output.
                    case EarlierEdit::kNewCopy:
                        resume = true;
                        source = input_name;
                        break;
                    // Leaving is the user's choice and not an error, so it returns 0 with nothing
                    // opened or changed.
                    case EarlierEdit::kLeave:
                        return 0;
                }
            }
            if (!resume && !copy_input(message)) return fail(message, true);
            // There is no commit as in F and D: the session spans the display, and
            // end_edit_session closes it and returns the text of any failure. It must follow the
            // display, when the moves are done.
            begin_edit_session(false, source);
            trace_display(kStaticEditDisplay);
            text_mode();
            if (const char* m = end_edit_session())
                return fail(std::string("\n") + m + "\nTry again.\n", true);
            return 0;
        }
        case 'C':
            if (!build_map(message)) return fail(message);
            if (const char* m = check_shown_record(n[0])) return fail(m);
            // One number fills start and end for both kinds of numbering, so the range is a single
            // record for any data type.
            params.start_ssn = params.end_ssn = params.start_record = params.end_record = n[0];
            trace_display(kCompareDisplay);
            text_mode();
            return 0;
        // batch_letter lets through only the six letters handled above, so this is reached only if
        // a letter is added there without a case here.
        default:
            return fail("\nSomething wrong.\nTry again.\n", true);
    }
}

}  // namespace qlook
