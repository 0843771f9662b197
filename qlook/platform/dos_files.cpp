/*
 * Turns DOS file names into host paths and opens them. resolve_dos_name normalises the name, then
 * walks it part by part, asking find_part for the spelling on disk; dos_fopen opens the result
 * and, for reading, accepts regular files only.
 */
#include "qlook/platform/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace qlook {
namespace {

bool iequals(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The entry of `dir` called `part` under some letter case, if any.
std::string find_part(const fs::path& dir, const std::string& part) {
    std::error_code ec;
    if (fs::exists(dir / part, ec)) return part;
    std::vector<std::string> matches;
    // An empty dir means the current folder, which the iterator needs spelled as ".".
    for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (iequals(n, part)) matches.push_back(n);
    }
    if (matches.empty()) return part;
    // Directory order is arbitrary; taking the smallest name makes the choice repeatable: README
    // wins over Readme.
    return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

std::string resolve_dos_name(std::string_view name) {
    std::string s(name);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    std::replace(s.begin(), s.end(), '\\', '/');
    if (s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0])))
        s.erase(0, 2);
    if (s.empty()) return s;

    fs::path result = s[0] == '/' ? fs::path("/") : fs::path();
    bool exists_so_far = true;
    size_t pos = 0;
    while (pos <= s.size()) {
        size_t slash = s.find('/', pos);
        if (slash == std::string::npos) slash = s.size();
        const std::string part = s.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty() || part == ".") continue;
        // Below a missing folder there is nothing to search, so the rest is kept as typed. With
        // only data present, "\DATA\New\X.DAT" gives "/data/New/X.DAT".
        if (part == ".." || !exists_so_far) {
            result /= part;
            continue;
        }
        const std::string found = find_part(result, part);
        std::error_code ec;
        exists_so_far = fs::exists(result / found, ec);
        result /= found;
    }
    return result.string();
}

FILE* dos_fopen(std::string_view name, const char* mode) {
    const std::string path = resolve_dos_name(name);
    if (path.empty()) return nullptr;
    if (mode[0] != 'r') return std::fopen(path.c_str(), mode);
    // Only a plain file is read: a named pipe without a writer would hold
    // the program for ever, and a device is no data file.  Opened without
    // waiting, looked at, then used as usual.
    const bool update = std::strchr(mode, '+') != nullptr;
    const int fd = ::open(path.c_str(), (update ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    // Checks the descriptor, not the path, so the file examined is the one read. O_NONBLOCK was
    // needed only for opening and is removed again.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    FILE* f = ::fdopen(fd, mode);
    // On success the stream owns the descriptor and fclose closes it; on failure it must be closed
    // here.
    if (f == nullptr) ::close(fd);
    return f;
}

}  // namespace qlook
