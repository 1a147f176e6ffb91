/*
 * Finds the current context's store and implements the in-memory one over a map from key to a
 * variant of int or string.
 */
#include "engine/platform/preferences.h"

#include "engine/core/game_context.h"

namespace engine {

Preferences& Preferences::Current() {
    return GameContext::Current().preferences();
}

bool MemoryPreferences::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

int MemoryPreferences::GetInt(std::string_view key, int defaultValue) const {
    const auto found = values_.find(key);
    if (found == values_.end()) {
        return defaultValue;
    }
    // get_if gives null when the key holds a string, so a value of the other type reads as the
    // default and is not converted.
    const int* value = std::get_if<int>(&found->second);
    return value != nullptr ? *value : defaultValue;
}

void MemoryPreferences::SetInt(std::string_view key, int value) {
    // The whole variant is replaced, so writing 5 over a string also changes the key's type.
    values_.insert_or_assign(std::string(key), value);
}

std::string MemoryPreferences::GetString(std::string_view key,
                                         std::string_view defaultValue) const {
    const auto found = values_.find(key);
    if (found == values_.end()) {
        return std::string(defaultValue);
    }
    const std::string* value = std::get_if<std::string>(&found->second);
    return value != nullptr ? *value : std::string(defaultValue);
}

void MemoryPreferences::SetString(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), std::string(value));
}

}  // namespace engine
