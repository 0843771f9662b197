/*
 * Tells whether two spellings lead to one file, and checks the outputs of a run with that answer.
 * Each name is reduced to a Place, following links even to files not made yet, and same_file
 * compares the two places. RunFileSet gathers the names first, and clash then compares them pair
 * by pair, so it sees only what was given before the call. protected_output stands apart and goes
 * by an existing file's mode and owner.
 */
#include "common/same_file.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <utility>

namespace seis {
namespace {

// Where a name leads: the file itself (device and inode), or, for a name
// with no file yet, its folder's device and inode and the last name in it.
struct Place {
    dev_t dev = 0;
    ino_t ino = 0;
    std::string name;  // empty for an existing file
    // The name counts too: a folder and a new file in it share dev and ino and differ only here.
    bool operator==(const Place&) const = default;
};

std::pair<std::string, std::string> split(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {".", path};
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    return {folder, path.substr(slash + 1)};
}

std::optional<Place> place(const std::string& path, int links_left = 40) {
    if (path.empty()) return std::nullopt;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return Place{st.st_dev, st.st_ino, {}};
    // A symbolic link to no file yet leads where its target would be made.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // A loop of links fails stat but passes lstat each time, so this count is what ends the
        // recursion.
        if (links_left == 0) return std::nullopt;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) return std::nullopt;
        std::string to(target, static_cast<size_t>(n));
        // A relative target starts from the link's own folder: d/link leading to x becomes d/x.
        if (to[0] != '/') to = split(path).first + "/" + to;
        return place(to, links_left - 1);
    }
    auto [folder, name] = split(path);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return Place{st.st_dev, st.st_ino, name};
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
    if (a == b) return true;
    const auto pa = place(a), pb = place(b);
    // A name with no place (empty, or in a folder that does not exist) matches only its own exact
    // spelling.
    return pa && pb && *pa == *pb;
}

void RunFileSet::input(std::string what, std::string path) {
    inputs_.push_back({std::move(what), std::move(path)});
}

void RunFileSet::output(std::string what, std::string path) {
    outputs_.push_back({std::move(what), std::move(path)});
}

std::string RunFileSet::clash() const {
    for (size_t k = 0; k < outputs_.size(); ++k) {
        const File& out = outputs_[k];
        for (const File& in : inputs_)
            if (same_file(out.path, in.path))
                return out.what + " " + out.path + " is " + in.what + " " + in.path;
        for (size_t j = 0; j < k; ++j)
            if (same_file(out.path, outputs_[j].path))
                return out.what + " " + out.path + " is " + outputs_[j].what + " " +
                       outputs_[j].path;
    }
    return {};
}

std::string protected_output(const std::string& path, bool replace_protected) {
    struct stat st {};
    if (replace_protected || ::stat(path.c_str(), &st) != 0) return {};
    if ((st.st_mode & S_IWUSR) == 0) return path + " is write-protected";
    if (st.st_uid != ::geteuid()) return path + " belongs to another user";
    return {};
}

}  // namespace seis
