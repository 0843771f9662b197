/*
 * Collects the run's processing history in one scratch file and turns it into the text of an
 * output's history file. The scratch file is opened first; lines are then appended, and an input's
 * own history can replace what has been collected so far. Taking the text reads the scratch file
 * from its start and returns to its end, so that appending can go on. The stream and its name live
 * in the run's shared file state, where a null stream means that no history is collected.
 */
#include "tremo/control/history.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tremo/control/print.h"
#include "tremo/control/results.h"
#include "tremo/control/run_state.h"
#include "tremo/control/tempname.h"

namespace {

// The scratch file collecting the run's processing history, and its name.
std::FILE*& scratch() {
    // Returned by reference, so that opening and closing can change the shared pointer through it.
    return run_files().history_scratch;
}
const std::string& scratch_name() {
    return run_files().history_scratch_name;
}

[[noreturn]] void scratch_error() {
    // Kept at once, because a later library call may change errno.
    const int code = errno;
    fatal(ERROR, "Cannot write temporary file %s for processing-history parameters: %s",
          scratch_name().c_str(), std::strerror(code));
}

// A line of a history file: at most 254 characters and its line end, as a
// deck line.
constexpr int kHistoryLine = 255;

// Copies lines of at most 254 characters from in (named name) to out.
void copy_lines(std::FILE* in, const std::string& name, std::FILE* out) {
    char line[kHistoryLine];
    // A longer line goes over in several pieces and comes out joined again, since fputs adds no
    // line end.
    while (std::fgets(line, sizeof line, in))
        if (std::fputs(line, out) < 0) scratch_error();
    if (std::ferror(in)) {
        const int code = errno;
        fatal(ERROR, "Cannot read history file %s: %s", name.c_str(), std::strerror(code));
    }
}

}  // namespace

void open_master_historyfile() {
    // May be registered before the file is open, because closing does nothing with a null stream.
    on_abort(close_master_historyfile);
    RunFiles& files = run_files();
    files.history_scratch_name = buffer_list().unique_filename("HISTORY");
    files.history_scratch = open_reserved(files.history_scratch_name, true);
    if (!files.history_scratch)
        fatal(ERROR, "Cannot open temporary file for processing-history parameters");
}

void append_master_historyfile(const char* line) {
    if (scratch() && std::fputs(line, scratch()) < 0) scratch_error();
}

void init_master_historyfile(const std::string& history_file) {
    // Only a plain file is a history (a folder of that name opens but reads nothing).
    std::error_code ec;
    std::FILE* old = std::filesystem::is_regular_file(history_file, ec)
                         ? std::fopen(history_file.c_str(), "r")
                         : nullptr;
    if (!old) {
        print(WARNING, "Cannot find history file %s", history_file.c_str());
        return;
    }
    if (!scratch()) {
        std::fclose(old);
        return;
    }
    // The scratch file starts afresh with the input's history.
    if (std::fflush(scratch()) != 0 || ::ftruncate(fileno(scratch()), 0) != 0) scratch_error();
    // ftruncate leaves the file position where it was; without the rewind the next write would
    // start beyond the new end.
    std::rewind(scratch());
    // Skip the title line ("Processing History of ..."), in parts if it is long.
    char line[kHistoryLine];
    // Ends at the first piece holding a line end: a title of 600 characters and its line end is
    // read as 254, 254 and 93.
    while (std::fgets(line, sizeof line, old) && !std::strchr(line, '\n')) {
    }
    copy_lines(old, history_file, scratch());
    std::fclose(old);
}

std::string processing_history(const std::string& seismic_file) {
    std::string text = "Processing History of " + seismic_file + "\n";
    if (scratch()) {
        // Must come before rewind, which clears the error flag and would hide an earlier failed
        // write.
        if (std::fflush(scratch()) != 0 || std::ferror(scratch())) scratch_error();
        std::rewind(scratch());
        char block[4096];
        for (size_t n; (n = std::fread(block, 1, sizeof block, scratch())) > 0;)
            text.append(block, n);
        if (std::ferror(scratch())) {
            const int code = errno;
            fatal(ERROR, "Cannot read temporary file %s for processing-history parameters: %s",
                  scratch_name().c_str(), std::strerror(code));
        }
        // The next append must land after the existing lines, and a stream needs a repositioning
        // between reading and writing.
        std::fseek(scratch(), 0, SEEK_END);
    }
    return text;
}

void write_history_file(const std::string& history_file, const std::string& text) {
    std::FILE* out = open_result(history_file, ResultKind::kText, "output history-file").stream();
    if (!out) fatal(ERROR, "Cannot open output history-file %s", history_file.c_str());
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // fflush comes first so that it runs even after a short write; buffered text may fail only
    // here.
    if (std::fflush(out) != 0 || !written)
        fatal(ERROR, "Cannot write output history-file %s", history_file.c_str());
}

void close_master_historyfile() {
    if (scratch()) std::fclose(scratch());
    // With the null, later appends are dropped and a second close does nothing.
    scratch() = nullptr;
}

bool historyfile_condition(const seis::Header& header) {
    return seis::history_name(header).has_value();
}

std::optional<std::string> extract_historyfile(const seis::Header& header) {
    return seis::history_name(header);
}

std::optional<std::string> trusted_historyfile(const seis::Header& header,
                                               const std::string& data_name) {
    auto name = extract_historyfile(header);
    if (!name) return std::nullopt;
    if (!made_from(*name, data_name, 'H')) {
        std::string shown;
        // Bytes outside printable ASCII become "?", so that a damaged name cannot upset the screen
        // or list.
        for (char c : *name) shown += (c >= 32 && c < 127) ? c : '?';
        print(WARNING,
              "History file name \"%s\" in the header of %s is not one of its own; ignored",
              shown.c_str(), data_name.c_str());
        return std::nullopt;
    }
    return name;
}
