#pragma once

namespace brimtol {

// Kinds of collectable item. Part of the shared vocabulary; nothing in play uses it yet.
enum class ItemType : int {
    COIN = 0,
};

}  // namespace brimtol
