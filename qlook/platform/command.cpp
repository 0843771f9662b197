#include "qlook/platform/command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/safe_output.h"
#include "common/same_file.h"
#include "qlook/platform/dos_files.h"
#include "qlook/platform/screen.h"

namespace fs = std::filesystem;

namespace qlook {
namespace {

std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        size_t j = i;
        while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
        if (j > i) out.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

bool is_command_processor(std::string_view program) {
    std::string p(program);
    while (!p.empty() && p.back() == ' ') p.pop_back();
    const size_t cut = p.find_last_of("\\/:");
    return lower(cut == std::string::npos ? p : p.substr(cut + 1)) == "command.com";
}

// A switch of copy ("/B", "/V", "/-Y"): a slash and one letter. Anything
// longer that starts with a slash is a path from the root.
bool is_switch(const std::string& w) {
    const size_t at = w.size() == 3 && w[1] == '-' ? 2 : 1;
    return w[0] == '/' && w.size() == at + 1 && std::isalpha(static_cast<unsigned char>(w[at]));
}

bool copy_bytes(FILE* in, FILE* out, int64_t& copied) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) {
        if (std::fwrite(buf, 1, n, out) != n) return false;
        copied += static_cast<int64_t>(n);
    }
    return !std::ferror(in);
}

}  // namespace

int copy_file(std::string_view from, std::string_view to, int64_t expected, std::string* why) {
    std::error_code ec;
    const fs::path src = resolve_dos_name(from);
    if (src.empty() || !fs::is_regular_file(src, ec)) return 1;
    fs::path dst = resolve_dos_name(to);
    if (dst.empty()) return 1;
    if (fs::is_directory(dst, ec)) dst /= src.filename();
    // A link, device or named pipe is not replaced by a file of the same name.
    std::string err;
    if (!seis::check_output_name(dst.string(), err)) return 1;
    // Nor the source itself under another name, nor a file its owner protected.
    if (seis::same_file(src.string(), dst.string()) ||
        !seis::protected_output(dst.string(), false).empty())
        return 1;
    // Written beside the target first, so a failed or stopped copy leaves it
    // as it was.
    seis::SafeOutput out;
    if (!out.open(dst.string(), err)) return 1;
    // The copy has the source's permissions, as a copy made in place would.
    ::fchmod(out.fd(), static_cast<mode_t>(fs::status(src, ec).permissions() & fs::perms::mask));
    FILE* in = std::fopen(src.c_str(), "rb");
    // The copy must hold every byte the source held when it was measured
    // (by the caller, or here at its opening): a source that another
    // program cuts under the copy leaves the target as it was.
    struct stat st {};
    if (in && ::fstat(fileno(in), &st) == 0) expected = std::max<int64_t>(expected, st.st_size);
    int64_t copied = 0;
    bool ok = in && out.stream() && copy_bytes(in, out.stream(), copied);
    if (in) std::fclose(in);
    if (ok && copied < expected) {
        ok = false;
        if (why)
            *why = std::string(from) + " changed during the run: it ends at byte " +
                   std::to_string(copied) + ", it held " + std::to_string(expected) + " bytes.";
    }
    return ok && out.commit(err) ? 0 : 1;
}

int run_command(VirtualPc& pc, std::string_view program, std::string_view tail) {
    if (!is_command_processor(program)) return -1;
    size_t i = 0;
    while (i < tail.size() && tail[i] == ' ') ++i;
    if (tail.size() < i + 2 || tail[i] != '/' ||
        std::tolower(static_cast<unsigned char>(tail[i + 1])) != 'c')
        return -1;
    const std::string_view line = tail.substr(i + 2);
    const std::vector<std::string> w = words(line);
    if (w.empty()) return 0;
    const std::string verb = lower(w[0]);
    if (verb == "cls") {
        pc.clear_screen();
        pc.set_cursor(0, 0);
        return 0;
    }
    if (verb == "echo") {
        if (w.size() == 2 && (lower(w[1]) == "off" || lower(w[1]) == "on")) return 0;
        const size_t at = line.find_first_not_of(' ');
        pc.write(line.substr(at + 4 < line.size() ? at + 5 : line.size()));
        pc.write("\n");
        return 0;
    }
    if (verb == "copy") {
        std::vector<std::string> names;
        for (size_t k = 1; k < w.size(); ++k)
            if (!is_switch(w[k])) names.push_back(w[k]);
        if (names.size() != 2) return 1;
        return copy_file(names[0], names[1]);
    }
    return 1;
}

}  // namespace qlook
