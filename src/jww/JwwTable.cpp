#include "JwwTable.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tintora::detail {

#if defined(__linux__)
namespace {
// Below this a table lives on the ordinary heap.
constexpr std::size_t kMappedFrom = 4u << 20;
} // namespace

void* AllocateTable(std::size_t bytes) {
    if (bytes >= kMappedFrom) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        madvise(p, bytes, MADV_HUGEPAGE);
        return p;
    }
    return ::operator new(bytes);
}

void FreeTable(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (bytes >= kMappedFrom)
        munmap(p, bytes);
    else
        ::operator delete(p);
}
#else
void* AllocateTable(std::size_t bytes) {
    return ::operator new(bytes);
}
void FreeTable(void* p, std::size_t) noexcept {
    ::operator delete(p);
}
#endif

} // namespace tintora::detail
