// Replaces the global operator new and delete with ones that count each thread's
// allocations: how tools and tests show that a steady frame allocates nothing.
#include "engine/diagnostics/heap_allocation_count.h"

#include <cstdlib>
#include <new>

namespace {

// Thread-local, so counting needs no lock or atomic and other threads' allocations don't disturb a
// measurement. Both readings of a comparison must therefore be taken on the same thread.
thread_local std::size_t allocations = 0;

// Counts before asking malloc, so an attempt that fails is counted too.
void* Allocate(std::size_t size) {
    ++allocations;
    // malloc may answer a request for 0 bytes with null, which would be taken for exhaustion here;
    // operator new must return a real pointer, so at least one byte is asked for.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    ++allocations;
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size + align - 1) / align * align;
    // For size 20 and alignment 16, `rounded` is 35 / 16 * 16 = 32. Size 0 rounds to 0, so one
    // whole alignment unit is requested instead, for the same reason as in Allocate.
    if (void* memory = std::aligned_alloc(align, rounded == 0 ? align : rounded)) {
        return memory;
    }
    throw std::bad_alloc();
}

}  // namespace

// Every form is replaced, so memory never passes between this allocator and the
// library's (or a sanitizer's) own.
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // An exception leaving a noexcept function would end the program, so the failure becomes the
    // null that nothrow callers test for. The attempt has been counted by then.
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return AllocateAligned(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return AllocateAligned(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
// Memory from both malloc and aligned_alloc is released with free, so each delete form can do the
// same thing. free accepts null, and releases leave the counter alone.
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
// The size goes unused, because free needs only the pointer.
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}

namespace engine {

// Nothing here resets the counter, so a single reading includes everything the thread allocated
// earlier; only the difference of two readings measures a stretch of code.
std::size_t HeapAllocationCount() {
    return allocations;
}

}  // namespace engine
