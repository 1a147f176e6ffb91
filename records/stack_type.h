#pragma once

#include <optional>
#include <string_view>

namespace brimtol {

// The kind of ring, by its number of parts. The values are stored in level data, so they
// never change.
enum class StackType : int {
    STACK_6_PARTS = 0,
    STACK_8_PARTS = 1,
    STACK_10_PARTS = 2,
    STACK_12_PARTS = 3,
    STACK_16_PARTS = 4,
};

// Number of parts of a ring of this kind; 0 for a value outside the enumeration.
constexpr int PartCount(StackType stackType) {
    switch (stackType) {
        case StackType::STACK_6_PARTS:
            return 6;
        case StackType::STACK_8_PARTS:
            return 8;
        case StackType::STACK_10_PARTS:
            return 10;
        case StackType::STACK_12_PARTS:
            return 12;
        case StackType::STACK_16_PARTS:
            return 16;
    }
    return 0;
}

// The value's name as written in level data ("STACK_8_PARTS"); "" for a value outside the
// enumeration.
constexpr const char* StackTypeName(StackType stackType) {
    switch (stackType) {
        case StackType::STACK_6_PARTS:
            return "STACK_6_PARTS";
        case StackType::STACK_8_PARTS:
            return "STACK_8_PARTS";
        case StackType::STACK_10_PARTS:
            return "STACK_10_PARTS";
        case StackType::STACK_12_PARTS:
            return "STACK_12_PARTS";
        case StackType::STACK_16_PARTS:
            return "STACK_16_PARTS";
    }
    return "";
}

// The value named exactly (case included) by `name`; nullopt for any other text.
constexpr std::optional<StackType> StackTypeFromName(std::string_view name) {
    for (int value = 0; value <= static_cast<int>(StackType::STACK_16_PARTS); ++value) {
        const auto stackType = static_cast<StackType>(value);
        if (name == StackTypeName(stackType)) {
            return stackType;
        }
    }
    return std::nullopt;
}

}  // namespace brimtol
