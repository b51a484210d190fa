#pragma once

// The growable tables of a drawing. Large tables come straight from the system in huge pages
// where it offers them: a drawing of a million entities otherwise spends more time in page
// faults than in reading.

#include <cstddef>
#include <new>
#include <vector>

namespace tintora {

namespace detail {
void* AllocateTable(std::size_t bytes);
void FreeTable(void* p, std::size_t bytes) noexcept;
} // namespace detail

template <class T> struct TJwwAllocator {
    using value_type = T;
    TJwwAllocator() noexcept = default;
    template <class U> TJwwAllocator(const TJwwAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(detail::AllocateTable(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { detail::FreeTable(p, n * sizeof(T)); }
    template <class U> bool operator==(const TJwwAllocator<U>&) const noexcept { return true; }
};

template <class T> using TJwwTable = std::vector<T, TJwwAllocator<T>>;

} // namespace tintora
