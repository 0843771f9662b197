/*
 * Loops over positioned system calls until a whole batch is transferred, resuming after short
 * transfers and signals, and starts write-back as output grows.
 */
#include "seisconv/batch_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/trace_io.h"

namespace seisconv {

bool write_at(int fd, const char* p, size_t n, int64_t offset) {
    while (n > 0) {
        ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(offset));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // A call that moves nothing sets no errno, so one is supplied for the caller.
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

void Writeback::written(int64_t end) {
    // With 20 MiB batches the first call does nothing and the second hands over 40 MiB.
    if (end - from_ < kWritebackStep) return;
    seis::start_writeback(fd_, from_, end - from_);
    from_ = end;
}

}  // namespace seisconv
