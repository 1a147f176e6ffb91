/*
 * Matches names exactly, case included; the settings' check refuses a text that gives nullopt.
 */
#include "settings/motion_mode.h"

namespace brimtol {

std::optional<MotionMode> MotionModeNamed(std::string_view name) {
    if (name == "full") {
        return MotionMode::Full;
    }
    if (name == "reduced") {
        return MotionMode::Reduced;
    }
    return std::nullopt;
}

}  // namespace brimtol
