/*
 * Runs the two file-name forms and tells whether a named file can be used as input. A form reads
 * two names, opens the input for its first word, then loads its header values, or the acquisition
 * header, into the shared params and ranges. A refused name is reported on row 22 and both names
 * are asked for again; Esc leaves. The order matters: the copy is limited by ranges.file_bytes, so
 * the header values come first, and the record map is built from input_name, sample_count and
 * record_word, so it comes after them.
 */
#include "qlook/app/forms.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/foreign_format.h"
#include "common/trace_io.h"
#include "qlook/app/fields.h"
#include "qlook/app/output_run.h"
#include "qlook/app/state.h"
#include "qlook/platform/command.h"
#include "qlook/platform/dos_files.h"
#include "qlook/platform/pc.h"

namespace qlook {
namespace {

// Word# 1 of the first trace of a file; false when it cannot be opened.
bool first_word(const std::string& name, int16_t& word) {
    seis::TraceFile f;
    // The trace length is not known yet, so the file is opened with 0 samples; just the word at
    // offset 0 is wanted. An empty file leaves the word at 0, which passes valid_type(), so
    // judging such a file is left to take_header_values().
    if (!f.open_as(resolve_dos_name(name), seis::TraceFile::Mode::kRead, 0)) return false;
    word = 0;
    // A file shorter than one header still gives the word if it holds it.
    seis::pread_words(f.fd(), &word, 1, 0);
    return true;
}

// Case is ignored and the test covers the first ten characters, so "sample.dat" matches but the
// same name with a folder in front does not.
bool is_acquisition_name(const std::string& name) {
    return name.size() >= 10 && ::strncasecmp(name.c_str(), "SAMPLE.DAT", 10) == 0;
}

bool valid_type(int16_t code) {
    return code >= 0 && code <= 3;
}

void does_not_exist(const std::string& name) {
    text_mode();
    set_cursor(22, 0);
    screen_printf("Error: %s does not exist.%c", name.c_str(), '\a');
}

// Without a name no format detection is tried and the plain message is shown, as for the
// acquisition file. With one, at most 24 characters of it are printed.
void invalid_format(const std::string& name = "") {
    text_mode();
    set_cursor(22, 0);
    // A SEG-Y, SU or SEG-2 file is named as such, with the command that converts it.
    const seis::ForeignKind kind = name.empty()
                                       ? seis::ForeignKind::kNone
                                       : seis::detect_foreign_format(resolve_dos_name(name)).kind;
    if (kind != seis::ForeignKind::kNone)
        screen_printf("%.24s is %s: seisconv import brings it in%c", name.c_str(),
                      seis::foreign_format_name(kind).c_str(), '\a');
    else
        screen_printf("Invalid data format %c", '\a');
}

// Reads the input's header values; false, with the message shown, when the
// file is not one qlook can read.
bool take_header_values(const std::string& name) {
    // The values are read into copies and stored together at the end, so a refused file leaves
    // params, ranges and header_buffer as they were.
    AnalysisParams p = params;
    FileRanges r = ranges;
    seis::Header h{};
    std::string problem;
    const HeaderStatus status = read_header_values(name, p, r, h, &problem);
    if (status == HeaderStatus::kBadTraces) {
        // Where the file stops being whole traces of one length.
        text_mode();
        set_cursor(22, 0);
        screen_printf("Error: %s.%c", problem.c_str(), '\a');
        return false;
    }
    if (status != HeaderStatus::kOk) {
        invalid_format(name);
        return false;
    }
    params = p;
    ranges = r;
    header_buffer = h;
    start_offset = 0;  // a new file is shown from its first sample
    return true;
}

// The placeholder on row 15 stays while the first name is typed; both forms blank 20 columns there
// before reading the second.
void draw_file_fields(const char* label1, const char* label2) {
    print_at(10, 18, label1);
    print_at(15, 18, label2);
    print_at(10, 45, std::string(15, ' '));
    print_at(15, 45, "xxxx.dat       ");
}

}  // namespace

bool file_exists(const char* name) {
    // Looked up, not opened: a named pipe would wait for a writer.
    const std::string path = resolve_dos_name(name);
    // With an error_code a failed lookup gives false instead of throwing.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec) &&
           ::access(path.c_str(), R_OK) == 0;
}

// An empty result means a readable regular file. The kind is tested before access(), so an
// unreadable folder is still called a folder, and stat() follows links, so a link is judged by its
// target. A name that resolves to nothing is reported as ENOENT without calling stat().
std::string input_file_problem(const char* name) {
    const std::string path = resolve_dos_name(name);
    const std::string shown = name;
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return shown + ": " + std::strerror(path.empty() ? ENOENT : errno);
    if (S_ISDIR(st.st_mode)) return shown + " is a folder, not a file";
    if (S_ISFIFO(st.st_mode)) return shown + " is a FIFO (named pipe), not a file";
    if (S_ISSOCK(st.st_mode)) return shown + " is a socket, not a file";
    if (!S_ISREG(st.st_mode)) return shown + " is a device, not a file";
    if (::access(path.c_str(), R_OK) != 0)
        return shown + " cannot be read: " + std::strerror(errno);
    return "";
}

// The whole header must be there: a missing or short file is refused before params and ranges are
// touched.
bool load_acquisition() {
    File f(dos_fopen("SAMPLE.DAT", "rb"));
    if (!f || std::fread(acquisition_header.data(), 1, acquisition_header.size(), f.get()) !=
                  acquisition_header.size())
        return false;
    if (!set_up_acquisition(acquisition_header, params, ranges)) return false;
    start_offset = 0;
    return true;
}

// `clear` is the number of columns blanked on row 20, from column 10, once the map is built. It
// must cover the wait message: the RECORD# text is 34 characters long, and the callers pass 50 or
// 60. Other data types have no map and return at once.
void build_map_with_message(int clear) {
    if (params.data_type < 1 || params.data_type > 3) return;
    print_at(20, 10, std::string(70, ' '));
    print_at(20, 10,
             params.data_type == 3 ? "Wait while creating a RECORD# map "
                                   : "Wait while creating a CDP map ");
    build_record_map(input_name, params.sample_count, ranges.record_word, record_map, ranges);
    print_at(20, 10, std::string(static_cast<size_t>(clear), ' '));
    // The selection is pulled back into the mapped records: with file_last_record at 1500, an
    // end_record of 2400 becomes 1500 and a start_record of 1200 stays. The key wait keeps the
    // warning readable before the caller goes on.
    if (record_map.full) {
        // The map has room for 1000 records: the ones after them cannot be chosen.
        params.start_record = std::min(params.start_record, ranges.file_last_record);
        params.end_record = std::min(params.end_record, ranges.file_last_record);
        print_at(22, 0, "Warning: only the first 1000 records of this file can be chosen.");
        put_char('\a');
        print_at(24, 0, std::string(79, ' '));
        print_at(24, 0, "Hit any key to go on.");
        get_key();
    }
}

// Returns true once an input and output are accepted, false on Esc in either field. After a
// refusal the loop redraws the fields without touching row 22, so the message stays until
// name_field() blanks 60 columns of that row.
bool single_file_form(FormCopy copy) {
    text_mode();
    for (;;) {
        print_at(24, 0, "Free disk space must be more than the data size..");
        draw_file_fields("INPUT DATA FILE : ", "OUTPUT DATA FILE: ");

        set_cursor(10, 45);
        NameEntry in = name_field();
        if (in.kind == NameEntry::kEscape) return false;
        // Enter alone keeps the name already in use, and it is printed because the field shows
        // nothing.
        if (in.kind == NameEntry::kEmpty) print_at(10, 45, input_name);
        const std::string input = in.kind == NameEntry::kTyped ? in.text : std::string(input_name);

        print_at(15, 45, std::string(20, ' '));
        set_cursor(15, 45);
        NameEntry out = name_field();
        if (out.kind == NameEntry::kEscape) return false;
        if (out.kind == NameEntry::kEmpty) print_at(15, 45, output_name);
        const std::string output =
            out.kind == NameEntry::kTyped ? out.text : std::string(output_name);

        int16_t code = 0;
        if (!first_word(input, code)) {
            does_not_exist(input);
            write_text("                      \n");
            write_text("Check file attributes. Any attributes may not be allowed...");
            continue;
        }
        // No copy is made on this path: the names are checked and recorded. The name tests come
        // before take_header_values(), so a refusal here leaves params alone.
        if (copy == FormCopy::kForEdit) {
            // The edit moves traces of CDP files only; its output (and the
            // log beside it) must not be the input.
            if (is_acquisition_name(input) || code < 1 || code > 3) {
                text_mode();
                set_cursor(22, 0);
                screen_printf("Error: Manual static edit works on CDP files only.%c", '\a');
                continue;
            }
            if (same_file(input, output) || same_file(input, resolve_dos_name(output) + ".log") ||
                !output_name_problem(output).empty()) {
                text_mode();
                set_cursor(22, 0);
                screen_printf("Please, Type correct file name... Do Again    %c          ", '\a');
                continue;
            }
            if (!take_header_values(input)) continue;
            set_name(input_name, input.c_str());
            set_name(output_name, output.c_str());
            build_map_with_message(50);
            return true;
        }
        // The acquisition file has a fixed copy command, from sample.dat to output.dat, whatever
        // output name was typed, and this path builds no record map.
        if (is_acquisition_name(input)) {
            if (!load_acquisition()) {
                invalid_format();
                continue;
            }
            run_command("\\command.com", "/ccopy sample.dat output.dat");
            print_at(20, 10, "Wait while copying a data file");
            return true;
        }
        if (!valid_type(code)) {
            invalid_format(input);
            continue;
        }
        if (!take_header_values(input)) continue;
        set_name(input_name, input.c_str());

        print_at(20, 10, "Wait while copying a data file");
        // The copy must succeed before anything rewrites the output: a failed
        // copy (the output names the input itself, or cannot be written)
        // would leave a processing run rewriting some other file.  It holds
        // every byte the input held when its header values were read.
        std::string cut;
        if (copy_file(input, output, ranges.file_bytes, &cut) != 0) {
            text_mode();
            set_cursor(22, 0);
            if (!cut.empty())
                screen_printf("Error: %s%c", cut.c_str(), '\a');
            else
                screen_printf("Please, Type correct file name... Do Again    %c          ", '\a');
            continue;
        }
        int16_t out_code = 0;
        // This tests that the copy can be opened; the word read is not used. output_name changes
        // only after it succeeds.
        if (!first_word(output, out_code)) {
            text_mode();
            set_cursor(22, 0);
            screen_printf("Please, Type correct file name... Do Again    %c          ", '\a');
            continue;
        }
        set_name(output_name, output.c_str());
        build_map_with_message(50);
        return true;
    }
}

// Returns the data type of the first file, or 99 when Esc is pressed, so a caller has to test for
// 99 before using the result as a type.
int compare_file_form() {
    text_mode();
    for (;;) {
        draw_file_fields("INPUT DATA FILE 1: ", "INPUT DATA FILE 2: ");
        set_cursor(10, 45);
        NameEntry one = name_field();
        if (one.kind == NameEntry::kEscape) return 99;
        if (one.kind == NameEntry::kEmpty) print_at(10, 45, input_name);
        const std::string file1 =
            one.kind == NameEntry::kTyped ? one.text : std::string(input_name);

        print_at(15, 45, std::string(20, ' '));
        set_cursor(15, 45);
        NameEntry two = name_field();
        if (two.kind == NameEntry::kEscape) return 99;
        if (two.kind == NameEntry::kEmpty) print_at(15, 45, output_name);
        const std::string file2 =
            two.kind == NameEntry::kTyped ? two.text : std::string(output_name);

        int16_t code = 0;
        if (!first_word(file1, code)) {
            does_not_exist(file1);
            continue;
        }
        if (is_acquisition_name(file1)) {
            if (!load_acquisition()) {
                invalid_format();
                continue;
            }
            set_name(input_name, "SAMPLE.DAT");
            set_name(output_name, "OUTPUT.DAT");
        } else {
            if (!valid_type(code)) {
                invalid_format(file1);
                continue;
            }
            if (!take_header_values(file1)) continue;
            set_name(input_name, file1.c_str());
            if (!file_exists(file2.c_str())) {
                does_not_exist(file2);
                continue;
            }
            set_name(output_name, file2.c_str());
            // build_map_with_message() makes the same range test itself; here it also limits the
            // blanking of row 22, which reaches ten columns further than name_field() clears.
            if (params.data_type >= 1 && params.data_type <= 3) {
                print_at(22, 0, std::string(70, ' '));
                build_map_with_message(60);
            }
        }
        print_at(20, 0, "INPUT FILES MUST HAVE THE SAME FORMAT.  YES[1],NO[0]??");
        // The formats are not compared here, the user vouches for them: 0 starts the form again,
        // Esc gives 99, and any other key counts as yes.
        const uint8_t k = get_key();
        if (k == '0') continue;
        if (k == 0x1B) return 99;
        return params.data_type;
    }
}

}  // namespace qlook
