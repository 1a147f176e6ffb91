#include "engine/core/routine_frame_pool.h"

#include <array>
#include <new>

namespace engine {

namespace {

constexpr std::size_t kGranule = 64;
constexpr std::size_t kClasses = 32;  // frames up to 2 KiB are pooled

struct FreeFrame {
    FreeFrame* next;
};

std::array<FreeFrame*, kClasses>& FreeLists() {
    static std::array<FreeFrame*, kClasses> lists{};
    return lists;
}

std::size_t ClassOf(std::size_t size) {
    return (size + kGranule - 1) / kGranule;
}

}  // namespace

void* RoutineFramePool::Allocate(std::size_t size) {
    const std::size_t cls = ClassOf(size);
    if (cls >= kClasses) {
        return ::operator new(size);
    }
    FreeFrame*& head = FreeLists()[cls];
    if (head != nullptr) {
        FreeFrame* frame = head;
        head = frame->next;
        return frame;
    }
    return ::operator new(cls* kGranule);
}

void RoutineFramePool::Free(void* frame, std::size_t size) {
    const std::size_t cls = ClassOf(size);
    if (cls >= kClasses) {
        ::operator delete(frame);
        return;
    }
    auto* node = static_cast<FreeFrame*>(frame);
    node->next = FreeLists()[cls];
    FreeLists()[cls] = node;
}

}  // namespace engine
