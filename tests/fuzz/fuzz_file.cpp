/*
 * Gives each suffix one file in a temporary folder made at the first write_input call; a failure
 * to make the folder, open the file or write it aborts the process.
 */
#include "tests/fuzz/fuzz_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace fuzzsupport {

namespace {
// The scratch folder of this process, removed at its end.
struct Scratch {
    std::string dir;
    std::map<std::string, std::string> files;
    Scratch() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/seisfuzz.XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        dir = pattern;
    }
    // rmdir takes only an empty folder, so the files go first.
    ~Scratch() {
        for (const auto& [suffix, name] : files) ::unlink(name.c_str());
        ::rmdir(dir.c_str());
    }
};
Scratch& scratch() {
    static Scratch s;
    return s;
}
}  // namespace

const std::string& write_input(const uint8_t* data, size_t size, const char* suffix) {
    Scratch& s = scratch();
    // A known suffix keeps its entry, and map nodes do not move, so references returned earlier
    // stay valid.
    auto [it, added] = s.files.try_emplace(suffix, s.dir + "/input" + suffix);
    const int fd = ::open(it->second.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    size_t done = 0;
    // write may take fewer bytes than asked; the loop goes on from done.
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return it->second;
}

void quiet_stdout() {
    static bool done = false;
    if (done) return;
    done = true;
    // Text still buffered must reach the old stdout before descriptor 1 is replaced.
    std::fflush(stdout);
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::dup2(fd, 1);
        ::close(fd);
    }
}

}  // namespace fuzzsupport
