#pragma once

// The growable tables of a drawing. Large tables come straight from the system in huge pages
// where it offers them: a drawing of a million entities otherwise spends more time in page
// faults than in reading.

#include <cstddef>
#include <memory_resource>
#include <new>
#include <string>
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

// The texts of entities. A drawing's reader places them in its text arena, so that a million
// texts cost a few large blocks rather than a million heap allocations; a text copied out of
// a drawing takes its characters from the heap, as any string does.
using JwwText = std::pmr::u16string;

// Large blocks for a document's texts, handed out in order and given back all at once.
class TJwwTextArena {
public:
    TJwwTextArena();
    TJwwTextArena(const TJwwTextArena&) = delete;
    TJwwTextArena& operator=(const TJwwTextArena&) = delete;
    // Puts the characters into `text` from the arena. They stay valid until Release.
    void Place(JwwText& text, std::u16string_view chars);
    // Gives every block back; no text placed here may be in use any more.
    void Release() { arena_.release(); }

private:
    // Blocks come from the table allocator: huge pages for the large ones. Blocks given back are
    // kept, up to a bound, for the next drawing: the arena asks for the same sizes again, and a
    // batch of drawings then reuses memory the system has already handed out.
    class Blocks final : public std::pmr::memory_resource {
    public:
        Blocks() = default;
        Blocks(const Blocks&) = delete;
        Blocks& operator=(const Blocks&) = delete;
        ~Blocks() override;

    private:
        void* do_allocate(std::size_t bytes, std::size_t alignment) override;
        void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
        bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
            return this == &other;
        }
        struct Kept {
            void* p;
            std::size_t bytes;
        };
        std::vector<Kept> kept_;
        std::size_t keptBytes_ = 0;
    };
    Blocks blocks_;
    std::pmr::monotonic_buffer_resource arena_;
};

} // namespace tintora
