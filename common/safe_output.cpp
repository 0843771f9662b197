#include "common/safe_output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

namespace seis {

namespace {

// The registry: fixed slots, so the signal handler needs no allocation.  A
// slot is empty (0), being filled or emptied (1), or live (2).
constexpr int kSlots = 256;
constexpr size_t kPathMax = 4096;
struct Slot {
    std::atomic<int> state{0};
    char path[kPathMax];
};
Slot slots[kSlots];

const char* program_name = "program";
void (*signal_hook)(int) = nullptr;

std::string folder_of(const std::string& name) {
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return name.substr(0, slash);
}

std::string base_of(const std::string& name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

void write_all(int fd, const char* s) {
    size_t n = std::strlen(s);
    while (n > 0) {
        const ssize_t w = ::write(fd, s, n);
        if (w <= 0) return;
        s += w;
        n -= static_cast<size_t>(w);
    }
}

const char* signal_name(int sig) {
    switch (sig) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "a signal";
    }
}

extern "C" void on_cleanup_signal(int sig) {
    if (signal_hook) signal_hook(sig);
    cleanup_registered_paths();
    write_all(2, "\n");
    write_all(2, program_name);
    write_all(2, ": stopped by ");
    write_all(2, signal_name(sig));
    write_all(2, "; nothing of this run is kept\n");
    ::_exit(128 + sig);
}

extern "C" void cleanup_at_exit() {
    cleanup_registered_paths();
}

}  // namespace

bool register_cleanup_path(const std::string& path) {
    if (path.empty() || path.size() >= kPathMax) return false;
    for (Slot& s : slots) {
        int expected = 0;
        if (!s.state.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(s.path, path.c_str(), path.size() + 1);
        s.state.store(2);
        return true;
    }
    return false;
}

void unregister_cleanup_path(const std::string& path) {
    for (Slot& s : slots) {
        int expected = 2;
        if (s.state.load() != 2 || path != s.path) continue;
        if (s.state.compare_exchange_strong(expected, 1)) {
            s.path[0] = '\0';
            s.state.store(0);
            return;
        }
    }
}

void cleanup_registered_paths() {
    for (Slot& s : slots) {
        int expected = 2;
        if (!s.state.compare_exchange_strong(expected, 1)) continue;
        ::unlink(s.path);
        s.path[0] = '\0';
        s.state.store(0);
    }
}

void install_cleanup_signals(const char* program, void (*hook)(int)) {
    static bool at_exit_set = false;
    program_name = program;
    signal_hook = hook;
    struct sigaction sa {};
    sa.sa_handler = on_cleanup_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&sa.sa_mask, sig);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
    if (!at_exit_set) {
        std::atexit(cleanup_at_exit);
        at_exit_set = true;
    }
}

bool check_output_name(const std::string& final_name, std::string& err) {
    if (final_name.empty()) {
        err = "no output name given";
        return false;
    }
    struct stat st {};
    if (::lstat(final_name.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        err = final_name + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        err = final_name + " is a symbolic link; give the file's own name";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        err = final_name + (S_ISDIR(st.st_mode) ? " is a folder" : " is not a regular file");
        return false;
    }
    return true;
}

SafeOutput::~SafeOutput() {
    discard();
}

SafeOutput::SafeOutput(SafeOutput&& other) noexcept
    : fd_(other.fd_),
      stream_(other.stream_),
      buffer_(std::move(other.buffer_)),
      temp_(std::move(other.temp_)),
      final_(std::move(other.final_)) {
    other.reset();
}

SafeOutput& SafeOutput::operator=(SafeOutput&& other) noexcept {
    if (this != &other) {
        discard();
        fd_ = other.fd_;
        stream_ = other.stream_;
        buffer_ = std::move(other.buffer_);
        temp_ = std::move(other.temp_);
        final_ = std::move(other.final_);
        other.reset();
    }
    return *this;
}

void SafeOutput::reset() {
    fd_ = -1;
    stream_ = nullptr;
    buffer_.reset();
    temp_.clear();
    final_.clear();
}

bool SafeOutput::open(const std::string& final_name, std::string& err) {
    discard();
    if (!check_output_name(final_name, err)) return false;
    mode_t mode = 0666;
    struct stat st {};
    if (::stat(final_name.c_str(), &st) == 0) mode = st.st_mode & 07777;
    const std::string folder = folder_of(final_name);
    const std::string base = base_of(final_name);
    std::random_device rd;
    std::mt19937 gen(rd() ^ static_cast<unsigned>(::getpid()));
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix;
        for (int i = 0; i < 6; ++i) suffix += digits[gen() % 36];
        std::string name = (folder == "." && final_name.find('/') == std::string::npos)
                               ? "." + base + "." + suffix + ".part"
                               : folder + "/." + base + "." + suffix + ".part";
        // The name is registered before it exists, so a signal between the
        // creation and the registration cannot leave it behind.
        if (!register_cleanup_path(name)) {
            err = final_name + ": too many files open for writing";
            return false;
        }
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              mode == 0666 ? 0666 : 0600);
        if (fd < 0) {
            const int e = errno;
            unregister_cleanup_path(name);
            if (e == EEXIST) continue;
            err = "cannot create a file in the folder of " + final_name + ": " + std::strerror(e);
            return false;
        }
        if (mode != 0666) ::fchmod(fd, mode);
        fd_ = fd;
        temp_ = std::move(name);
        final_ = final_name;
        return true;
    }
    err = "cannot find a free temporary name beside " + final_name;
    return false;
}

std::FILE* SafeOutput::stream() {
    if (!stream_ && fd_ >= 0) {
        stream_ = ::fdopen(fd_, "wb");
        // A buffer of our own: given no buffer, setvbuf keeps the size of a
        // disk block and a large result costs a system call per 4 KiB.
        constexpr size_t kBuffer = 1 << 20;
        buffer_ = std::make_unique<char[]>(kBuffer);
        if (stream_) std::setvbuf(stream_, buffer_.get(), _IOFBF, kBuffer);
    }
    return stream_;
}

bool SafeOutput::commit(std::string& err) {
    if (fd_ < 0) {
        err = "no output open";
        return false;
    }
    auto fail = [&](const char* what) {
        err = final_ + ": " + what + ": " + std::strerror(errno);
        discard();
        return false;
    };
    if (stream_ && std::fflush(stream_) != 0) return fail("cannot write");
    if (::fsync(fd_) != 0) return fail("cannot write");
    int rc = stream_ ? std::fclose(stream_) : ::close(fd_);
    stream_ = nullptr;
    fd_ = -1;
    if (rc != 0) return fail("cannot write");
    // A name that became a link or a folder while the result was written is
    // still refused: rename() would replace the link, not its target.
    if (!check_output_name(final_, err)) {
        discard();
        return false;
    }
    if (::rename(temp_.c_str(), final_.c_str()) != 0)
        return fail("cannot rename the result into place");
    unregister_cleanup_path(temp_);
    const int dfd = ::open(folder_of(final_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    reset();
    return true;
}

void SafeOutput::discard() {
    if (stream_)
        std::fclose(stream_);
    else if (fd_ >= 0)
        ::close(fd_);
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        unregister_cleanup_path(temp_);
    }
    reset();
}

}  // namespace seis
