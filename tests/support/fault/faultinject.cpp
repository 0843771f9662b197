// A fault-injection library for LD_PRELOAD: makes I/O on a chosen file fail,
// or stops the program with a signal, at a chosen point, so tests can prove
// that a failed or interrupted run loses nothing and leaves nothing.
//
//   FAULT_PATH    substring of the file name that selects the file(s); the
//                 name is the one given to open/openat/creat/fopen (rename
//                 matches either name)
//   FAULT_OP      read | pread | write | fsync | close | open | rename
//                 (pread: positioned reads only, pread and pread64, so a cut
//                 can wait for the first of them after sequential reading)
//   FAULT_AFTER   read/write: bytes that still succeed (a transfer that
//                 crosses the point is cut short there, the next one fails);
//                 the other operations: calls that still succeed.  Default 0.
//   FAULT_ERRNO   errno of the failure: a name (EIO, ENOSPC, EACCES, EROFS,
//                 EDQUOT, EFBIG) or a number.  Default EIO.
//   FAULT_SIGNAL  instead of failing, raise this signal (INT, TERM, HUP, KILL
//                 or a number) once at the point, then go on; a read or write
//                 that would pass the point raises it first and then goes
//                 through whole.
//   FAULT_CUT     instead of failing, cut the selected file to this many
//                 bytes (as another program truncating it would) once at the
//                 point, then go on.
//
// read covers read, pread, readv, fread, fgets, fgetc and getc; write covers
// write, pwrite, writev, fwrite, fputs, fputc, putc, fprintf, vfprintf,
// fflush and fclose of a stream with buffered output; copy_file_range is a
// read of its source and a write of its destination.  Once a stream has
// failed, ferror() reports it; an fread or fwrite cut short at the point
// fails the stream too, with FAULT_ERRNO, as the C library's own would.  The library never fails a
// file that FAULT_PATH does not select, and does nothing without FAULT_OP.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum class Op { None, Read, Pread, Write, Fsync, Close, Open, Rename };

constexpr int kMaxFd = 65536;
std::atomic<bool> selected[kMaxFd];
std::atomic<bool> failed_stream[kMaxFd];

struct Config {
    bool ready = false;
    Op op = Op::None;
    const char* path = nullptr;
    long long after = 0;
    int err = EIO;
    int sig = 0;
    long long cut = -1;
};
Config cfg;
std::atomic<long long> done{0};  // bytes or calls so far
std::atomic<bool> fired{false};

int parse_errno(const char* s) {
    static const struct {
        const char* name;
        int value;
    } names[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"EROFS", EROFS},
                 {"EDQUOT", EDQUOT}, {"EFBIG", EFBIG},   {"EPERM", EPERM},   {"ENOENT", ENOENT}};
    for (const auto& n : names)
        if (std::strcmp(s, n.name) == 0) return n.value;
    return std::atoi(s);
}

int parse_signal(const char* s) {
    if (std::strncmp(s, "SIG", 3) == 0) s += 3;
    if (std::strcmp(s, "INT") == 0) return SIGINT;
    if (std::strcmp(s, "TERM") == 0) return SIGTERM;
    if (std::strcmp(s, "HUP") == 0) return SIGHUP;
    if (std::strcmp(s, "KILL") == 0) return SIGKILL;
    return std::atoi(s);
}

void configure() {
    if (cfg.ready) return;
    cfg.ready = true;
    const char* op = std::getenv("FAULT_OP");
    const char* path = std::getenv("FAULT_PATH");
    if (!op || !path || !*path) return;
    if (std::strcmp(op, "read") == 0)
        cfg.op = Op::Read;
    else if (std::strcmp(op, "pread") == 0)
        cfg.op = Op::Pread;
    else if (std::strcmp(op, "write") == 0)
        cfg.op = Op::Write;
    else if (std::strcmp(op, "fsync") == 0)
        cfg.op = Op::Fsync;
    else if (std::strcmp(op, "close") == 0)
        cfg.op = Op::Close;
    else if (std::strcmp(op, "open") == 0)
        cfg.op = Op::Open;
    else if (std::strcmp(op, "rename") == 0)
        cfg.op = Op::Rename;
    cfg.path = path;
    if (const char* a = std::getenv("FAULT_AFTER")) cfg.after = std::atoll(a);
    if (const char* e = std::getenv("FAULT_ERRNO")) cfg.err = parse_errno(e);
    if (const char* s = std::getenv("FAULT_SIGNAL")) cfg.sig = parse_signal(s);
    if (const char* c = std::getenv("FAULT_CUT")) cfg.cut = std::atoll(c);
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

bool matches(const char* name) {
    configure();
    return cfg.op != Op::None && name && std::strstr(name, cfg.path) != nullptr;
}

bool is_selected(int fd) {
    return fd >= 0 && fd < kMaxFd && selected[fd].load();
}

void mark(int fd, bool on) {
    if (fd >= 0 && fd < kMaxFd) {
        selected[fd].store(on);
        if (!on) failed_stream[fd].store(false);
    }
}

// The fault point reached: raise the signal (once) and let the call go on,
// or fail it.  Returns true when the call must fail.
bool strike() {
    if (cfg.sig != 0) {
        if (!fired.exchange(true)) ::raise(cfg.sig);
        return false;
    }
    errno = cfg.err;
    return true;
}

// Cuts the file behind fd (open for reading only, most likely) by its name.
void cut_file(int fd, long long size) {
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0) return;
    path[n] = '\0';
    (void)::truncate(path, static_cast<off_t>(size));
}

// For a byte-counted operation on a selected fd: how many of n bytes may go
// through (n when the fault is not reached, 0 when the call must fail, or
// -1 when it fails with errno set).
long long allow(Op op, int fd, size_t n) {
    configure();
    if (cfg.op != op || !is_selected(fd)) return static_cast<long long>(n);
    const long long before = done.load();
    // A signal or a cut comes before the transfer that would pass the point,
    // and the transfer then goes on as the file now allows.
    if (cfg.cut >= 0) {
        if (before + static_cast<long long>(n) > cfg.after && !fired.exchange(true))
            cut_file(fd, cfg.cut);
        done += static_cast<long long>(n);
        return static_cast<long long>(n);
    }
    if (cfg.sig != 0) {
        if (before + static_cast<long long>(n) > cfg.after) strike();
        done += static_cast<long long>(n);
        return static_cast<long long>(n);
    }
    if (before >= cfg.after) return strike() ? -1 : static_cast<long long>(n);
    const long long room = cfg.after - before;
    const long long take = static_cast<long long>(n) < room ? static_cast<long long>(n) : room;
    done += take;
    return take;
}

// The operation a positioned read counts as: its own when only positioned
// reads are selected, else a read like any other.
Op positioned_read() {
    configure();
    return cfg.op == Op::Pread ? Op::Pread : Op::Read;
}

// For a counted call (fsync, close, open, rename): true when it must fail.
bool call_fails(Op op) {
    configure();
    if (cfg.op != op) return false;
    if (done.fetch_add(1) < cfg.after) return false;
    return strike();
}

int open_mode_flags(int flags) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
}

// The mode argument of an open call that creates a file.
#define FAULT_MODE_ARG(flags, mode)                  \
    mode_t mode = 0;                                 \
    if (open_mode_flags(flags)) {                    \
        va_list ap;                                  \
        va_start(ap, flags);                         \
        mode = static_cast<mode_t>(va_arg(ap, int)); \
        va_end(ap);                                  \
    }

// An open of path by call(): refused at the fault point, its descriptor
// marked when path is selected.
template <typename Call>
int tracked_open(const char* path, Call call) {
    const bool m = matches(path);
    if (m && call_fails(Op::Open)) return -1;
    const int fd = call();
    if (fd >= 0) mark(fd, m);
    return fd;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    FAULT_MODE_ARG(flags, mode)
    return tracked_open(
        path, [&] { return real<int (*)(const char*, int, ...)>("open")(path, flags, mode); });
}

int open64(const char* path, int flags, ...) {
    FAULT_MODE_ARG(flags, mode)
    return tracked_open(
        path, [&] { return real<int (*)(const char*, int, ...)>("open64")(path, flags, mode); });
}

int openat(int dirfd, const char* path, int flags, ...) {
    FAULT_MODE_ARG(flags, mode)
    return tracked_open(path, [&] {
        return real<int (*)(int, const char*, int, ...)>("openat")(dirfd, path, flags, mode);
    });
}

int openat64(int dirfd, const char* path, int flags, ...) {
    FAULT_MODE_ARG(flags, mode)
    return tracked_open(path, [&] {
        return real<int (*)(int, const char*, int, ...)>("openat64")(dirfd, path, flags, mode);
    });
}

int creat(const char* path, mode_t mode) {
    return open(path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

FILE* fopen(const char* path, const char* how) {
    const bool m = matches(path);
    if (m && call_fails(Op::Open)) return nullptr;
    FILE* f = real<FILE* (*)(const char*, const char*)>("fopen")(path, how);
    if (f) mark(fileno(f), m);
    return f;
}

FILE* fopen64(const char* path, const char* how) {
    const bool m = matches(path);
    if (m && call_fails(Op::Open)) return nullptr;
    FILE* f = real<FILE* (*)(const char*, const char*)>("fopen64")(path, how);
    if (f) mark(fileno(f), m);
    return f;
}

FILE* fdopen(int fd, const char* how) {
    return real<FILE* (*)(int, const char*)>("fdopen")(fd, how);
}

ssize_t read(int fd, void* buf, size_t n) {
    const long long k = allow(Op::Read, fd, n);
    if (k < 0) return -1;
    return real<ssize_t (*)(int, void*, size_t)>("read")(fd, buf, static_cast<size_t>(k));
}

ssize_t pread(int fd, void* buf, size_t n, off_t off) {
    const long long k = allow(positioned_read(), fd, n);
    if (k < 0) return -1;
    return real<ssize_t (*)(int, void*, size_t, off_t)>("pread")(fd, buf, static_cast<size_t>(k),
                                                                 off);
}

ssize_t pread64(int fd, void* buf, size_t n, off_t off) {
    const long long k = allow(positioned_read(), fd, n);
    if (k < 0) return -1;
    return real<ssize_t (*)(int, void*, size_t, off_t)>("pread64")(fd, buf, static_cast<size_t>(k),
                                                                   off);
}

ssize_t readv(int fd, const struct iovec* iov, int cnt) {
    size_t total = 0;
    for (int i = 0; i < cnt; ++i) total += iov[i].iov_len;
    const long long k = allow(Op::Read, fd, total);
    if (k < 0) return -1;
    if (static_cast<size_t>(k) < total)
        return read(
            fd, iov[0].iov_base,
            iov[0].iov_len < static_cast<size_t>(k) ? iov[0].iov_len : static_cast<size_t>(k));
    return real<ssize_t (*)(int, const struct iovec*, int)>("readv")(fd, iov, cnt);
}

ssize_t write(int fd, const void* buf, size_t n) {
    const long long k = allow(Op::Write, fd, n);
    if (k < 0) return -1;
    return real<ssize_t (*)(int, const void*, size_t)>("write")(fd, buf, static_cast<size_t>(k));
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
    const long long k = allow(Op::Write, fd, n);
    if (k < 0) return -1;
    return real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(
        fd, buf, static_cast<size_t>(k), off);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t off) {
    const long long k = allow(Op::Write, fd, n);
    if (k < 0) return -1;
    return real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64")(
        fd, buf, static_cast<size_t>(k), off);
}

ssize_t writev(int fd, const struct iovec* iov, int cnt) {
    size_t total = 0;
    for (int i = 0; i < cnt; ++i) total += iov[i].iov_len;
    const long long k = allow(Op::Write, fd, total);
    if (k < 0) return -1;
    if (static_cast<size_t>(k) < total)
        return write(
            fd, iov[0].iov_base,
            iov[0].iov_len < static_cast<size_t>(k) ? iov[0].iov_len : static_cast<size_t>(k));
    return real<ssize_t (*)(int, const struct iovec*, int)>("writev")(fd, iov, cnt);
}

ssize_t copy_file_range(int in, off64_t* in_off, int out, off64_t* out_off, size_t n,
                        unsigned flags) {
    const long long r = allow(Op::Read, in, n);
    if (r < 0) return -1;
    const long long w = allow(Op::Write, out, static_cast<size_t>(r));
    if (w < 0) return -1;
    return real<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned)>("copy_file_range")(
        in, in_off, out, out_off, static_cast<size_t>(w), flags);
}

// A selected file keeps its mark on a copy of its descriptor.
int dup(int fd) {
    const int n = real<int (*)(int)>("dup")(fd);
    if (n >= 0) mark(n, is_selected(fd));
    return n;
}

int dup2(int fd, int to) {
    const bool sel = is_selected(fd);
    const int n = real<int (*)(int, int)>("dup2")(fd, to);
    if (n >= 0) mark(n, sel);
    return n;
}

int dup3(int fd, int to, int flags) {
    const bool sel = is_selected(fd);
    const int n = real<int (*)(int, int, int)>("dup3")(fd, to, flags);
    if (n >= 0) mark(n, sel);
    return n;
}

// One line of FAULT_SYNC_LOG for a sync of fd.
static void log_sync(const char* call, int fd) {
    const char* log = std::getenv("FAULT_SYNC_LOG");
    if (!log || !*log) return;
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    target[n > 0 ? n : 0] = '\0';
    char line[4200];
    const int len = std::snprintf(line, sizeof line, "%s %s\n", call, target);
    const int out =
        real<int (*)(const char*, int, ...)>("open")(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out < 0) return;
    if (len > 0)
        (void)real<ssize_t (*)(int, const void*, size_t)>("write")(out, line,
                                                                   static_cast<size_t>(len));
    real<int (*)(int)>("close")(out);
}

int fsync(int fd) {
    log_sync("fsync", fd);
    if (is_selected(fd) && call_fails(Op::Fsync)) return -1;
    return real<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd) {
    log_sync("fdatasync", fd);
    if (is_selected(fd) && call_fails(Op::Fsync)) return -1;
    return real<int (*)(int)>("fdatasync")(fd);
}

int close(int fd) {
    const bool sel = is_selected(fd);
    mark(fd, false);
    const int rc = real<int (*)(int)>("close")(fd);
    if (sel && call_fails(Op::Close)) return -1;
    return rc;
}

int rename(const char* from, const char* to) {
    if ((matches(from) || matches(to)) && call_fails(Op::Rename)) return -1;
    return real<int (*)(const char*, const char*)>("rename")(from, to);
}

// Streams: the buffered layer writes and reads through the C library's own
// calls, so the faults are placed on the stream functions themselves.

static int stream_fd(FILE* f) {
    return f ? fileno(f) : -1;
}

static void stream_failed(FILE* f) {
    const int fd = stream_fd(f);
    if (fd >= 0 && fd < kMaxFd) failed_stream[fd].store(true);
}

size_t fread(void* buf, size_t size, size_t count, FILE* f) {
    auto r = real<size_t (*)(void*, size_t, size_t, FILE*)>("fread");
    if (size == 0) return r(buf, size, count, f);
    const long long k = allow(Op::Read, stream_fd(f), size * count);
    if (k < 0) {
        stream_failed(f);
        return 0;
    }
    const size_t got = r(buf, size, static_cast<size_t>(k) / size, f);
    // A stream read cut short at the fault point has failed, as the C
    // library's own read would after the part before the fault.
    if (static_cast<size_t>(k) < size * count && cfg.sig == 0 && cfg.cut < 0) {
        stream_failed(f);
        errno = cfg.err;
    }
    return got;
}

char* fgets(char* s, int n, FILE* f) {
    const long long k = allow(Op::Read, stream_fd(f), n > 0 ? static_cast<size_t>(n) : 0);
    if (k < 0) {
        stream_failed(f);
        return nullptr;
    }
    return real<char* (*)(char*, int, FILE*)>("fgets")(s, static_cast<int>(k < n ? k + 1 : n), f);
}

int fgetc(FILE* f) {
    if (allow(Op::Read, stream_fd(f), 1) <= 0) {
        stream_failed(f);
        return EOF;
    }
    return real<int (*)(FILE*)>("fgetc")(f);
}

int getc(FILE* f) {
    return fgetc(f);
}

size_t fwrite(const void* buf, size_t size, size_t count, FILE* f) {
    auto w = real<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
    if (size == 0) return w(buf, size, count, f);
    const long long k = allow(Op::Write, stream_fd(f), size * count);
    if (k < 0) {
        stream_failed(f);
        return 0;
    }
    const size_t put = w(buf, size, static_cast<size_t>(k) / size, f);
    // Cut short at the fault point: failed, as the C library's own write.
    if (static_cast<size_t>(k) < size * count && cfg.sig == 0 && cfg.cut < 0) {
        stream_failed(f);
        errno = cfg.err;
    }
    return put;
}

int fputs(const char* s, FILE* f) {
    if (allow(Op::Write, stream_fd(f), std::strlen(s)) < static_cast<long long>(std::strlen(s))) {
        stream_failed(f);
        errno = cfg.err;
        return EOF;
    }
    return real<int (*)(const char*, FILE*)>("fputs")(s, f);
}

int fputc(int c, FILE* f) {
    if (allow(Op::Write, stream_fd(f), 1) <= 0) {
        stream_failed(f);
        return EOF;
    }
    return real<int (*)(int, FILE*)>("fputc")(c, f);
}

int putc(int c, FILE* f) {
    return fputc(c, f);
}

int vfprintf(FILE* f, const char* fmt, va_list ap) {
    va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n > 0 && allow(Op::Write, stream_fd(f), static_cast<size_t>(n)) < n) {
        stream_failed(f);
        errno = cfg.err;
        return -1;
    }
    return real<int (*)(FILE*, const char*, va_list)>("vfprintf")(f, fmt, ap);
}

int fprintf(FILE* f, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int r = vfprintf(f, fmt, ap);
    va_end(ap);
    return r;
}

static bool writable(int fd) {
    return (::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY;
}

int fflush(FILE* f) {
    const int fd = stream_fd(f);
    configure();
    if (f && cfg.op == Op::Write && is_selected(fd) && writable(fd) &&
        (failed_stream[fd].load() || done.load() >= cfg.after) && cfg.sig == 0) {
        real<int (*)(FILE*)>("fflush")(f);
        stream_failed(f);
        errno = cfg.err;
        return EOF;
    }
    return real<int (*)(FILE*)>("fflush")(f);
}

int fclose(FILE* f) {
    const int fd = stream_fd(f);
    configure();
    const bool sel = is_selected(fd);
    const bool fail_write = sel && cfg.op == Op::Write && cfg.sig == 0 && writable(fd) &&
                            (failed_stream[fd].load() || done.load() >= cfg.after);
    mark(fd, false);
    const int rc = real<int (*)(FILE*)>("fclose")(f);
    if (fail_write || (sel && call_fails(Op::Close))) {
        errno = cfg.err;
        return EOF;
    }
    return rc;
}

int ferror(FILE* f) {
    const int fd = stream_fd(f);
    if (fd >= 0 && fd < kMaxFd && failed_stream[fd].load()) return 1;
    return real<int (*)(FILE*)>("ferror")(f);
}

}  // extern "C"
