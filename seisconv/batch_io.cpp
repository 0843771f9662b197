#include "seisconv/batch_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace seisconv {

bool write_at(int fd, const char* p, size_t n, int64_t offset) {
    while (n > 0) {
        ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(offset));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
        offset += w;
    }
    return true;
}

bool read_at(int fd, char* p, size_t n, int64_t offset) {
    while (n > 0) {
        ssize_t r = ::pread(fd, p, n, static_cast<off_t>(offset));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            if (r == 0) errno = EIO;
            return false;
        }
        p += r;
        n -= static_cast<size_t>(r);
        offset += r;
    }
    return true;
}

void start_writeback(int fd, int64_t offset, size_t n) {
#ifdef SYNC_FILE_RANGE_WRITE
    // Errors are left to the final sync, which reports them.
    (void)::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(n),
                            SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
    (void)offset;
    (void)n;
#endif
}

void Writeback::written(int64_t end) {
    if (end - from_ < kWritebackStep) return;
    start_writeback(fd_, from_, static_cast<size_t>(end - from_));
    from_ = end;
}

}  // namespace seisconv
