#pragma once

namespace brimtol {

// A turning direction by name. The pillar itself keeps its direction as a sign (+1 or -1).
enum class RotateDirection : int {
    LEFT = 0,
    RIGHT = 1,
};

}  // namespace brimtol
