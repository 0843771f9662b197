// Buffers of megabytes that are filled before they are read: not cleared,
// and backed by huge pages where the system gives them on request, so a
// batch costs a few page faults instead of one per 4 KiB.  A page fault is
// a large part of a small run's time (in a virtual machine most of all).
#pragma once

#include <cstddef>
#include <memory>

namespace seis {

namespace detail {
void* allocate_large(std::size_t bytes);
void free_large(void* p) noexcept;
struct FreeLarge {
    void operator()(void* p) const noexcept { free_large(p); }
};
}  // namespace detail

// n elements of a trivial type T, uninitialised; throws std::bad_alloc.
template <class T>
using LargeArray = std::unique_ptr<T[], detail::FreeLarge>;

template <class T>
LargeArray<T> large_array(std::size_t n) {
    return LargeArray<T>(static_cast<T*>(detail::allocate_large(n * sizeof(T))));
}

}  // namespace seis
