// The file-selection forms: the input and output of a processing run (the
// output becomes a scratch copy of the input), and the two files of a
// comparison.
#pragma once

#include <string>

namespace qlook {

// Reads the acquisition header from SAMPLE.DAT and sets up its parameters;
// false when it cannot be read or is not usable.
bool load_acquisition();

// What the single-file form does with the output it names.
enum class FormCopy {
    kNow,      // copies the input over it at once: the menus' runs work on it
    kForEdit,  // nothing: a static edit (CDP files only) copies when it decides
};

// Single-file form. Esc leaves the names as they were; true when the files
// were chosen (and, with kNow, the output made a copy of the input).
bool single_file_form(FormCopy copy = FormCopy::kNow);

// Compare-file form; 99 when left with Esc, otherwise the data type.
int compare_file_form();

// True when a plain file of this DOS name can be opened for reading.
bool file_exists(const char* name);
// Why file_exists(name) is false, in one line: the name does not exist, is a
// folder, a device or a FIFO, or cannot be read (with the system's reason).
std::string input_file_problem(const char* name);

// Builds the record map of the input when its data type has one (1 to 3),
// with the waiting message at row 20, column 10; `clear` blanks are written
// there afterwards.
void build_map_with_message(int clear);

}  // namespace qlook
