/*
 * Builds a result in a dot-named sibling file: create opens it and enters its name in a fixed
 * table, the caller writes to it, and commit syncs, closes and renames it. Cleanup is shared: the
 * destructor unlinks a file that was not committed, the signal handler whatever the table lists.
 * commit needs a create that succeeded.
 */
#include "seisconv/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

namespace seisconv {

namespace {

// The temporary names the signal handler must remove: a fixed array, as a
// handler may not allocate.
constexpr int kMaxTemps = 4;
char g_temps[kMaxTemps][4096];
volatile sig_atomic_t g_used[kMaxTemps];

int register_temp(const std::string& path) {
    for (int i = 0; i < kMaxTemps; ++i) {
        if (!g_used[i] && path.size() < sizeof g_temps[i]) {
            // The name is copied before the slot is marked, since the handler unlinks whatever a
            // marked slot holds.
            std::memcpy(g_temps[i], path.c_str(), path.size() + 1);
            g_used[i] = 1;
            return i;
        }
    }
    return -1;
}

void on_signal(int sig) {
    for (int i = 0; i < kMaxTemps; ++i)
        if (g_used[i]) unlink(g_temps[i]);
    const char msg[] = "seisconv: interrupted, nothing written\n";
    ssize_t ignored = write(STDERR_FILENO, msg, sizeof msg - 1);
    (void)ignored;
    // SIGINT (2) exits with 130; _exit runs no exit handlers and flushes no stdio, which a signal
    // handler may not do.
    _exit(128 + sig);
}

}  // namespace

struct OutputFile::Impl {
    std::string final_path, temp;
    std::FILE* f = nullptr;
    int slot = -1;
    bool done = false;
    std::vector<char> buffer;
};

OutputFile::OutputFile() : impl_(std::make_unique<Impl>()) {}

OutputFile::~OutputFile() {
    // Closed before impl_ is freed, because the stream still uses impl_->buffer.
    if (impl_->f) std::fclose(impl_->f);
    if (!impl_->done && !impl_->temp.empty()) unlink(impl_->temp.c_str());
    if (impl_->slot >= 0) g_used[impl_->slot] = 0;
}

bool OutputFile::create(const std::string& final_path, std::string& err) {
    impl_->final_path = final_path;
    size_t slash = final_path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "" : final_path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? final_path : final_path.substr(slash + 1);
    for (int n = 0; n < 1000; ++n) {
        std::string temp = dir + "." + base + ".part" + std::to_string(getpid()) + "_" + std::to_string(n);
        // O_EXCL refuses a name that exists, and the loop tries the next suffix: process 42
        // writing a.su tries .a.su.part42_0, then .a.su.part42_1.
        int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            err = "cannot create a file in the folder of " + final_path + ": " + std::strerror(errno);
            return false;
        }
        // Set before fdopen, so that the destructor removes the file if fdopen fails.
        impl_->temp = temp;
        impl_->slot = register_temp(temp);
        impl_->f = fdopen(fd, "w+b");
        if (!impl_->f) {
            ::close(fd);
            err = "cannot create " + final_path;
            return false;
        }
        impl_->buffer.resize(1 << 20);
        std::setvbuf(impl_->f, impl_->buffer.data(), _IOFBF, impl_->buffer.size());
        return true;
    }
    err = "cannot find a free temporary name beside " + final_path;
    return false;
}

std::FILE* OutputFile::stream() { return impl_->f; }

std::string OutputFile::temp_path() const { return impl_->temp; }

bool OutputFile::commit(std::string& err) {
    // Synced before the rename, so that the final name is not given to data still unwritten.
    bool ok = std::fflush(impl_->f) == 0 && fsync(fileno(impl_->f)) == 0;
    // fclose stands first so that it runs even after a failed flush.
    ok = std::fclose(impl_->f) == 0 && ok;
    impl_->f = nullptr;
    if (!ok || std::rename(impl_->temp.c_str(), impl_->final_path.c_str()) != 0) {
        err = "cannot write " + impl_->final_path + ": " + std::strerror(errno);
        return false;
    }
    impl_->done = true;
    return true;
}

void install_signal_cleanup() {
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
}

}  // namespace seisconv
