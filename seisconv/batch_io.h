// Large positioned reads and writes of whole batches of traces, and early
// write-back of what has been written.
//
// A result is synced before it is renamed into place.  Handing each batch
// to the disk as soon as it is written lets the disk work while the next
// batches are converted, so the final sync finds little left to do; the
// bytes written and the sync itself are unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

namespace seisconv {

// Writes all n bytes at offset; false with errno set on failure.
bool write_at(int fd, const char* p, size_t n, int64_t offset);

// Reads all n bytes at offset; false with errno set on failure (EIO for a
// file that ends first).
bool read_at(int fd, char* p, size_t n, int64_t offset);

// Hands a file written from front to back to the disk in steps of
// kWritebackStep bytes: large steps keep the disk's requests large.
constexpr int64_t kWritebackStep = int64_t{32} << 20;
class Writeback {
  public:
    // fd is written from offset `from` on.
    Writeback(int fd, int64_t from) : fd_(fd), from_(from) {}
    // Everything before end is written.
    void written(int64_t end);

  private:
    int fd_;
    int64_t from_;
};

}  // namespace seisconv
