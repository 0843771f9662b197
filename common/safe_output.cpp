#include "common/safe_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <set>
#include <utility>

namespace seis {

namespace {

// The registry: fixed slots, so the signal handler needs no allocation.  A
// slot is empty (0), being filled or emptied (1), or live (2).  The states
// are packed apart from the paths and all of it is zero at start without a
// constructor run: a scan reads one page, and a path's page is touched only
// when a path is put in it.
constexpr int kSlots = 256;
constexpr size_t kPathMax = 4096;
struct Slot {
    std::atomic<int> state{0};
    bool last = false;  // a journal: removed after the names it lists
};
constinit Slot slots[kSlots];
constinit char slot_paths[kSlots][kPathMax]{};

// Signals held (SignalHold) and the first one that came meanwhile.
std::atomic<int> hold_depth{0};
std::atomic<int> held_signal{0};
std::atomic<bool> kept{false};

bool named_setting() {
    const char* v = std::getenv("SEIS_NAMED_TEMPORARIES");
    return v && *v && std::strcmp(v, "0") != 0;
}
std::atomic<int> named_override{-1};  // -1: the environment decides

bool named_temporaries() {
    const int o = named_override.load();
    return o < 0 ? named_setting() : o != 0;
}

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

// The end a signal brings: the hook, the registered files removed, one line,
// and status 128 + signal, or 0 when the run's results are already in place.
void stop_by_signal(int sig) {
    if (signal_hook) signal_hook(sig);
    cleanup_registered_paths();
    const bool results_in_place = kept.load();
    write_all(2, "\n");
    write_all(2, program_name);
    write_all(2, ": stopped by ");
    write_all(2, signal_name(sig));
    write_all(2, results_in_place ? " after its results were put in place; they are kept\n"
                                  : "; nothing of this run is kept\n");
    ::_exit(results_in_place ? 0 : 128 + sig);
}

extern "C" void on_cleanup_signal(int sig) {
    // Held: acted on when the hold ends (another thread may take the signal).
    if (hold_depth.load() > 0) {
        int none = 0;
        held_signal.compare_exchange_strong(none, sig);
        return;
    }
    stop_by_signal(sig);
}

extern "C" void cleanup_at_exit() {
    cleanup_registered_paths();
}

}  // namespace

namespace {
bool register_path(const std::string& path, bool last) {
    if (path.empty() || path.size() >= kPathMax) return false;
    for (int i = 0; i < kSlots; ++i) {
        Slot& s = slots[i];
        int expected = 0;
        if (!s.state.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(slot_paths[i], path.c_str(), path.size() + 1);
        s.last = last;
        s.state.store(2);
        return true;
    }
    return false;
}
}  // namespace

bool register_cleanup_path(const std::string& path) {
    return register_path(path, false);
}

void unregister_cleanup_path(const std::string& path) {
    for (int i = 0; i < kSlots; ++i) {
        Slot& s = slots[i];
        int expected = 2;
        if (s.state.load() != 2 || path != slot_paths[i]) continue;
        if (s.state.compare_exchange_strong(expected, 1)) {
            slot_paths[i][0] = '\0';
            s.state.store(0);
            return;
        }
    }
}

void cleanup_registered_paths() {
    // Journals last: a kill half-way through still leaves them listing what
    // remains.
    for (bool last : {false, true}) {
        for (int i = 0; i < kSlots; ++i) {
            Slot& s = slots[i];
            if (s.state.load() != 2 || s.last != last) continue;
            int expected = 2;
            if (!s.state.compare_exchange_strong(expected, 1)) continue;
            ::unlink(slot_paths[i]);
            slot_paths[i][0] = '\0';
            s.state.store(0);
        }
    }
}

SignalHold::SignalHold() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
    if (hold_depth.fetch_add(1) == 0) ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

SignalHold::~SignalHold() {
    if (hold_depth.fetch_sub(1) != 1) return;
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
    // A signal blocked in this thread is delivered on unblocking, after the
    // depth is 0, so it takes the ordinary way; one another thread took is
    // acted on here.
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    if (const int sig = held_signal.exchange(0); sig != 0) stop_by_signal(sig);
}

bool results_kept() {
    return kept.load();
}

void use_named_temporaries(bool named) {
    named_override.store(named ? 1 : 0);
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

namespace {

// ---- names that carry their writer

std::string host_name() {
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') std::strcpy(host, "host");
    std::string h;
    for (const char* c = host; *c; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        h += (std::isalnum(u) || u == '-' || u == '.' || u == '_') ? *c : '_';
    }
    return h;
}

// "<pid>@<host>", taken afresh each time: a forked child is a writer of its own.
std::string writer_tag() {
    static const std::string host = host_name();
    return std::to_string(::getpid()) + "@" + host;
}

std::string random_suffix() {
    static std::mt19937 gen(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
    static std::mutex m;
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::lock_guard<std::mutex> lock(m);
    std::string suffix;
    for (int i = 0; i < 6; ++i) suffix += digits[gen() % 36];
    return suffix;
}

// ".<base>.<random>~<pid>@<host>.part" in the folder of final_name.
std::string hidden_name(const std::string& final_name) {
    const std::string folder = folder_of(final_name);
    const std::string name =
        "." + base_of(final_name) + "." + random_suffix() + "~" + writer_tag() + ".part";
    return final_name.find('/') == std::string::npos ? name : folder + "/" + name;
}

constexpr const char* kJournal = ".seis-reserved.";

// The writer of a hidden name: (pid, host), or pid 0 when the name is not one
// of ours.
std::pair<long, std::string> writer_of(const std::string& name) {
    if (name.size() < 8 || name[0] != '.' || name.compare(name.size() - 5, 5, ".part") != 0)
        return {0, {}};
    const std::string core = name.substr(0, name.size() - 5);
    const size_t tag = core.rfind('~');
    if (tag == std::string::npos) return {0, {}};
    const std::string who = core.substr(tag + 1);
    const size_t at = who.find('@');
    if (at == std::string::npos || at == 0) return {0, {}};
    char* end = nullptr;
    const long pid = std::strtol(who.c_str(), &end, 10);
    if (end != who.c_str() + at || pid <= 0) return {0, {}};
    return {pid, who.substr(at + 1)};
}

// True when the writer of the hidden file path is gone: its process is not
// running on this host and nothing holds the file's lock.
bool writer_gone(const std::string& path, long pid, const std::string& host) {
    if (host != host_name() || pid == ::getpid()) return false;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// Removes what a gone writer's journal lists: a name still the file it made,
// or, for a name it meant to make and may have made, a reservation's content
// (nothing, or "M") made after the journal began.  Returns how many.
int clean_journal(const std::string& folder, const std::string& journal) {
    std::FILE* f = std::fopen(journal.c_str(), "r");
    if (!f) return 0;
    long long began = 0;
    std::set<std::string> made;
    std::vector<std::string> meant;
    std::vector<std::pair<std::string, std::pair<unsigned long long, unsigned long long>>> files;
    char line[kPathMax + 64];
    while (std::fgets(line, sizeof line, f)) {
        std::string l(line);
        if (!l.empty() && l.back() == '\n') l.pop_back();
        if (l.size() < 3) continue;
        const std::string rest = l.substr(2);
        if (l[0] == 'S') {
            began = std::atoll(rest.c_str());
        } else if (l[0] == 'R') {
            meant.push_back(rest);
        } else if (l[0] == 'I') {
            unsigned long long dev = 0, ino = 0;
            int used = 0;
            if (std::sscanf(rest.c_str(), "%llu %llu %n", &dev, &ino, &used) == 2 && used > 0) {
                files.push_back({rest.substr(static_cast<size_t>(used)), {dev, ino}});
                made.insert(rest.substr(static_cast<size_t>(used)));
            }
        }
    }
    std::fclose(f);
    int removed = 0;
    auto path_of = [&](const std::string& base) { return folder + "/" + base; };
    for (const auto& [base, id] : files) {
        struct stat st {};
        const std::string p = path_of(base);
        if (::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<unsigned long long>(st.st_dev) == id.first &&
            static_cast<unsigned long long>(st.st_ino) == id.second && ::unlink(p.c_str()) == 0)
            ++removed;
    }
    for (const std::string& base : meant) {
        if (made.count(base)) continue;
        struct stat st {};
        const std::string p = path_of(base);
        if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 1 ||
            st.st_ctime < began)
            continue;
        char c = 'M';
        if (st.st_size == 1) {
            const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0 || ::read(fd, &c, 1) != 1) c = '\0';
            if (fd >= 0) ::close(fd);
        }
        if (c == 'M' && ::unlink(p.c_str()) == 0) ++removed;
    }
    return removed;
}

std::mutex folders_mutex;
std::set<std::string> folders_cleaned;  // by their real paths

// ---- the journal of reserved names, one per folder and process

struct Journal {
    std::string folder;
    std::string path;
    int fd = -1;
};
std::mutex journal_mutex;
std::vector<Journal> journals;

bool journal_line(const std::string& folder, const std::string& line) {
    std::lock_guard<std::mutex> lock(journal_mutex);
    Journal* j = nullptr;
    for (Journal& k : journals)
        if (k.folder == folder) j = &k;
    if (!j) {
        Journal n;
        n.folder = folder;
        n.path = folder + "/" + kJournal + random_suffix() + "~" + writer_tag() + ".part";
        if (!register_path(n.path, true)) return false;
        n.fd = ::open(n.path.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (n.fd < 0) {
            unregister_cleanup_path(n.path);
            return false;
        }
        ::flock(n.fd, LOCK_EX | LOCK_NB);
        const std::string start =
            "S " + std::to_string(static_cast<long long>(::time(nullptr)) - 1) + "\n";
        if (::write(n.fd, start.data(), start.size()) != static_cast<ssize_t>(start.size())) {
            ::close(n.fd);
            ::unlink(n.path.c_str());
            unregister_cleanup_path(n.path);
            return false;
        }
        journals.push_back(std::move(n));
        j = &journals.back();
    }
    return ::write(j->fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

}  // namespace

int clean_stale_files(const std::string& folder) {
    char real[PATH_MAX];
    if (!::realpath(folder.c_str(), real)) return 0;
    {
        std::lock_guard<std::mutex> lock(folders_mutex);
        if (!folders_cleaned.insert(real).second) return 0;
    }
    DIR* d = ::opendir(folder.c_str());
    if (!d) return 0;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        const auto [pid, host] = writer_of(name);
        if (pid == 0) continue;
        if (writer_gone(folder + "/" + name, pid, host)) stale.push_back(name);
    }
    ::closedir(d);
    int removed = 0;
    for (const std::string& name : stale) {
        const std::string p = folder + "/" + name;
        if (name.compare(0, std::strlen(kJournal), kJournal) == 0)
            removed += clean_journal(folder, p);
        if (::unlink(p.c_str()) == 0) ++removed;
    }
    if (removed > 0) {
        const std::string line = std::string(program_name) + ": removed " +
                                 std::to_string(removed) + (removed == 1 ? " file" : " files") +
                                 " left in " + folder + " by runs that were stopped\n";
        write_all(2, line.c_str());
    }
    return removed;
}

int create_reserved(const std::string& path, int flags, mode_t mode) {
    const std::string folder = folder_of(path);
    clean_stale_files(folder);
    // Registered and listed before it exists, so that neither a signal nor a
    // kill can leave it behind.
    if (!register_cleanup_path(path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const std::string base = base_of(path);
    if (!journal_line(folder, "R " + base + "\n")) {
        const int code = errno;
        unregister_cleanup_path(path);
        errno = code != 0 ? code : EIO;
        return -1;
    }
    const int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        const int code = errno;
        unregister_cleanup_path(path);
        errno = code;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0)
        journal_line(folder, "I " + std::to_string(static_cast<unsigned long long>(st.st_dev)) +
                                 " " + std::to_string(static_cast<unsigned long long>(st.st_ino)) +
                                 " " + base + "\n");
    return fd;
}

SafeOutput::~SafeOutput() {
    discard();
}

SafeOutput::SafeOutput(SafeOutput&& other) noexcept
    : fd_(other.fd_),
      stream_(other.stream_),
      buffer_(std::move(other.buffer_)),
      temp_(std::move(other.temp_)),
      final_(std::move(other.final_)),
      unnamed_(other.unnamed_),
      synced_(other.synced_) {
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
        unnamed_ = other.unnamed_;
        synced_ = other.synced_;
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
    unnamed_ = false;
    synced_ = false;
}

bool SafeOutput::open(const std::string& final_name, std::string& err) {
    discard();
    if (!check_output_name(final_name, err)) return false;
    mode_t mode = 0666;
    struct stat st {};
    if (::stat(final_name.c_str(), &st) == 0) mode = st.st_mode & 07777;
    const std::string folder = folder_of(final_name);
    clean_stale_files(folder);
    kept.store(false);
    const mode_t create_mode = mode == 0666 ? 0666 : 0600;
    if (!named_temporaries()) {
        // An unnamed file in the result's folder: nothing of it outlives the
        // process unless the commit gives it a name.
        const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, create_mode);
        if (fd >= 0) {
            if (mode != 0666) ::fchmod(fd, mode);
            fd_ = fd;
            temp_ = "/proc/self/fd/" + std::to_string(fd);
            final_ = final_name;
            unnamed_ = true;
            return true;
        }
        // Not supported here (EOPNOTSUPP, EISDIR, EINVAL): a named temporary.
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = hidden_name(final_name);
        // The name is registered before it exists, so a signal between the
        // creation and the registration cannot leave it behind.
        if (!register_cleanup_path(name)) {
            err = final_name + ": too many files open for writing";
            return false;
        }
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, create_mode);
        if (fd < 0) {
            const int e = errno;
            unregister_cleanup_path(name);
            if (e == EEXIST) continue;
            err = "cannot create a file in the folder of " + final_name + ": " + std::strerror(e);
            return false;
        }
        // The lock tells a later program that its writer still lives.
        ::flock(fd, LOCK_EX | LOCK_NB);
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
        // disk block and a large result costs a system call per 4 KiB.  One
        // huge page: a page fault, not 512.
        constexpr size_t kBuffer = 2 << 20;
        buffer_ = large_array<char>(kBuffer);
        if (stream_) std::setvbuf(stream_, buffer_.get(), _IOFBF, kBuffer);
    }
    return stream_;
}

bool SafeOutput::commit(std::string& err) {
    return commit_together({this}, err);
}

bool SafeOutput::sync(std::string& err) {
    if (fd_ < 0) {
        err = "no output open";
        return false;
    }
    if (synced_) return true;
    if (stream_ && (std::ferror(stream_) || std::fflush(stream_) != 0)) {
        err = final_ + ": cannot write: " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // A file nothing was written to has no data to sync.
    if (::fstat(fd_, &st) != 0 || st.st_size > 0) {
        if (::fsync(fd_) != 0) {
            err = final_ + ": cannot write: " + std::strerror(errno);
            return false;
        }
    }
    synced_ = true;
    return true;
}

bool SafeOutput::name_hidden(std::string& err) {
    if (!unnamed_ || fd_ < 0) return true;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = hidden_name(final_);
        if (!register_cleanup_path(name)) {
            err = final_ + ": too many files open for writing";
            return false;
        }
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        int rc = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
        if (rc != 0 && errno == ENOENT)
            rc = ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
        if (rc != 0) {
            const int e = errno;
            unregister_cleanup_path(name);
            if (e == EEXIST) continue;
            err = final_ + ": cannot name the result: " + std::strerror(e);
            return false;
        }
        ::flock(fd_, LOCK_EX | LOCK_NB);
        temp_ = std::move(name);
        unnamed_ = false;
        return true;
    }
    err = "cannot find a free temporary name beside " + final_;
    return false;
}

bool SafeOutput::put_in_place(std::string& err) {
    // A name that became a link or a folder while the result was written is
    // still refused: rename() would replace the link, not its target.
    if (!check_output_name(final_, err)) return false;
    if (::rename(temp_.c_str(), final_.c_str()) != 0) {
        err = final_ + ": cannot rename the result into place: " + std::strerror(errno);
        return false;
    }
    unregister_cleanup_path(temp_);
    // The final name is a result now, whatever it stood for before (a
    // reservation that held the name is replaced).
    unregister_cleanup_path(final_);
    temp_.clear();
    if (stream_)
        std::fclose(stream_);
    else if (fd_ >= 0)
        ::close(fd_);
    stream_ = nullptr;
    fd_ = -1;
    reset();
    return true;
}

bool commit_together(const std::vector<SafeOutput*>& outputs, std::string& err,
                     size_t* placed_count) {
    if (placed_count) *placed_count = 0;
    std::vector<SafeOutput*> outs;
    for (SafeOutput* o : outputs)
        if (o && o->is_open()) outs.push_back(o);
    auto give_up = [&](size_t from) {
        for (size_t i = from; i < outs.size(); ++i) outs[i]->discard();
        return false;
    };
    // Every result whole on the disk and named before any goes in place.
    for (SafeOutput* o : outs)
        if (!o->sync(err) || !o->name_hidden(err)) return give_up(0);
    std::vector<std::string> folders;
    for (SafeOutput* o : outs) {
        const std::string f = folder_of(o->final_name());
        bool seen = false;
        for (const std::string& g : folders) seen = seen || g == f;
        if (!seen) folders.push_back(f);
    }
    {
        SignalHold hold;
        std::string placed;
        for (size_t i = 0; i < outs.size(); ++i) {
            const std::string name = outs[i]->final_name();
            if (!outs[i]->put_in_place(err)) {
                if (!placed.empty()) err += " (put in place already: " + placed + ")";
                give_up(i);
                if (i > 0) kept.store(true);
                return false;
            }
            placed += (placed.empty() ? "" : ", ") + name;
            if (placed_count) ++*placed_count;
        }
        // The new names on the disk, one sync per folder.
        for (const std::string& f : folders) {
            const int dfd = ::open(f.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dfd >= 0) {
                ::fsync(dfd);
                ::close(dfd);
            }
        }
        kept.store(true);
    }
    return true;
}

void SafeOutput::discard() {
    if (stream_)
        std::fclose(stream_);
    else if (fd_ >= 0)
        ::close(fd_);
    // An unnamed file vanishes with its descriptor.
    if (!temp_.empty() && !unnamed_) {
        ::unlink(temp_.c_str());
        unregister_cleanup_path(temp_);
    }
    reset();
}

}  // namespace seis
