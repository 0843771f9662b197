#include "common/large_buffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace seis::detail {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}

void* allocate_large(std::size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes < kHugePage) {
        void* p = std::malloc(bytes);
        if (!p) throw std::bad_alloc();
        return p;
    }
    // Whole huge pages, aligned to one, so that every page of the buffer
    // can be a huge page; the advice is only a hint and may be refused.
    const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, size);
    if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    (void)::madvise(p, size, MADV_HUGEPAGE);
#endif
    return p;
}

void free_large(void* p) noexcept {
    std::free(p);
}

}  // namespace seis::detail
