#include "JwwTable.h"

#include <cstdlib>
#include <memory>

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

namespace tintora {

namespace {
// The first block; each next one is larger, so that a large drawing soon takes huge pages.
constexpr std::size_t kFirstTextBlock = 64 * 1024;
// What an emptied document keeps of its text blocks for the next drawing.
constexpr std::size_t kKeptTextBlocks = 16u << 20;
} // namespace

TJwwTextArena::TJwwTextArena() : arena_(kFirstTextBlock, &blocks_) {}

void TJwwTextArena::Place(JwwText& text, std::u16string_view chars) {
    // Built first, so that a failed allocation leaves `text` as it was; moving keeps the arena.
    JwwText placed(chars, JwwText::allocator_type(&arena_));
    std::destroy_at(&text);
    std::construct_at(&text, std::move(placed));
}

TJwwTextArena::Blocks::~Blocks() {
    for (const Kept& k : kept_)
        detail::FreeTable(k.p, k.bytes);
}

void* TJwwTextArena::Blocks::do_allocate(std::size_t bytes, std::size_t alignment) {
    if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__) throw std::bad_alloc();
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->bytes != bytes) continue;
        void* p = it->p;
        keptBytes_ -= bytes;
        kept_.erase(it);
        return p;
    }
    return detail::AllocateTable(bytes);
}

void TJwwTextArena::Blocks::do_deallocate(void* p, std::size_t bytes, std::size_t) {
    if (keptBytes_ + bytes <= kKeptTextBlocks) {
        try {
            kept_.push_back({p, bytes});
            keptBytes_ += bytes;
            return;
        } catch (const std::bad_alloc&) {
        }
    }
    detail::FreeTable(p, bytes);
}

} // namespace tintora
