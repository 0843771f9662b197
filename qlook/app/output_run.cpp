#include "qlook/app/output_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/safe_output.h"
#include "common/same_file.h"
#include "common/trace_io.h"
#include "qlook/app/state.h"
#include "qlook/data/header.h"
#include "qlook/platform/dos_files.h"

namespace qlook {
namespace {

// The run open, if any.  One run at a time, program-wide like the output's
// name: the operations and the displays it serves find it here.
seis::SafeOutput the_run;

}  // namespace

bool same_file(std::string_view a, std::string_view b) {
    const std::string pa = resolve_dos_name(a), pb = resolve_dos_name(b);
    return !pa.empty() && !pb.empty() && seis::same_file(pa, pb);
}

std::string output_name_problem(std::string_view output) {
    const std::string path = resolve_dos_name(output);
    if (path.empty()) return "no name";
    std::string err;
    if (!seis::check_output_name(path, err)) return err;
    // A file its owner protected is not replaced, whoever runs the program.
    return seis::protected_output(path, false);
}

const char* output_refusal() {
    static std::string message;
    if (same_file(input_name, output_name)) return kDoAgain;
    const std::string problem = trace_file_problem(output_name);
    if (problem.empty()) return nullptr;
    message = "Error: " + problem + ".";
    return message.c_str();
}

bool open_run(std::string_view source, std::string& err) {
    discard_run();
    const std::string from = resolve_dos_name(source);
    // Not opened blocking: a named pipe without a writer must not hang the run.
    const int in = from.empty() ? -1 : ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        err = std::string(source) + " cannot be read";
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) err = std::string(source) + " is not a plain file";
    ok = ok && the_run.open(resolve_dos_name(output_name), err);
    if (ok) {
        err = seis::copy_whole_file(in, the_run.fd());
        ok = err.empty();
    }
    ::close(in);
    if (!ok) the_run.discard();
    return ok;
}

bool run_open() {
    return the_run.is_open();
}

const char* output_file() {
    return the_run.is_open() ? the_run.temp_name().c_str() : output_name;
}

bool commit_run(std::string& err) {
    if (!the_run.is_open()) return true;
    return the_run.commit(err);
}

void discard_run() {
    if (the_run.is_open()) the_run.discard();
}

}  // namespace qlook
