#include "engine/core/routine_frame_pool.h"

#include <array>
#include <cstddef>
#include <new>

namespace engine {

namespace {

constexpr std::size_t kGranule = 64;
constexpr std::size_t kClasses = 32;  // frames up to 2 KiB are pooled
// New frames are cut from blocks this large, so a routine of a size not seen before costs no
// heap allocation while the block has room: the first routine of the program takes the first
// block, and a level's worth of routines fits in it many times over.
constexpr std::size_t kBlockBytes = 64 * 1024;

struct FreeFrame {
    FreeFrame* next;
};

// The first granule of each block links it to the block before, so every block stays reachable
// (frames are never returned to the system).
struct Block {
    Block* previous;
};

struct Pool {
    std::array<FreeFrame*, kClasses> freeLists{};
    Block* newestBlock = nullptr;
    std::byte* uncut = nullptr;
    std::size_t uncutBytes = 0;
};

Pool& Frames() {
    static Pool pool;
    return pool;
}

std::size_t ClassOf(std::size_t size) {
    return (size + kGranule - 1) / kGranule;
}

void* Cut(std::size_t bytes) {
    Pool& pool = Frames();
    if (pool.uncutBytes < bytes) {
        auto* block = static_cast<Block*>(::operator new(kBlockBytes));
        block->previous = pool.newestBlock;
        pool.newestBlock = block;
        pool.uncut = reinterpret_cast<std::byte*>(block) + kGranule;
        pool.uncutBytes = kBlockBytes - kGranule;
    }
    void* frame = pool.uncut;
    pool.uncut += bytes;
    pool.uncutBytes -= bytes;
    return frame;
}

}  // namespace

void* RoutineFramePool::Allocate(std::size_t size) {
    const std::size_t cls = ClassOf(size);
    if (cls >= kClasses) {
        return ::operator new(size);
    }
    FreeFrame*& head = Frames().freeLists[cls];
    if (head != nullptr) {
        FreeFrame* frame = head;
        head = frame->next;
        return frame;
    }
    return Cut(cls * kGranule);
}

void RoutineFramePool::Free(void* frame, std::size_t size) {
    const std::size_t cls = ClassOf(size);
    if (cls >= kClasses) {
        ::operator delete(frame);
        return;
    }
    auto* node = static_cast<FreeFrame*>(frame);
    FreeFrame*& head = Frames().freeLists[cls];
    node->next = head;
    head = node;
}

}  // namespace engine
