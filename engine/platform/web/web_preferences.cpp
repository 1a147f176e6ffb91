/*
 * Keeps preferences in a memory map in front of the browser's storage. Getters go through Find,
 * which reads a key from storage the first time it is asked for; setters go through Store, which
 * writes to storage and then to memory, even when the write is refused.
 */
#include "engine/platform/web/web_preferences.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

extern "C" {
// brimtol_web_library.js
char* brimtol_storage_read(const char* key);
int brimtol_storage_write(const char* key, const char* value);
int brimtol_storage_available();
}

namespace engine {

namespace {

std::string StorageKey(std::string_view key) {
    return "brimtol:" + std::string(key);
}

// A stored entry; nothing for one this program did not write (it is then left alone).
std::optional<std::variant<int, std::string>> Decode(const std::string& stored) {
    // The prefix carries the type, so the string "42" is stored as "s:42" and does not come back
    // as an integer. A bare "s:" is a valid empty string.
    if (stored.starts_with("s:")) {
        return stored.substr(2);
    }
    if (stored.starts_with("i:") && stored.size() > 2) {
        errno = 0;
        char* end = nullptr;
        const long value = std::strtol(stored.c_str() + 2, &end, 10);
        // The whole rest must be a number in int's range: "i:42" gives 42, while "i:", "i:12x" and
        // "i:99999999999" give nothing. errno catches overflow where long is no wider than int,
        // the comparisons where it is.
        if (errno == 0 && *end == '\0' && value >= INT_MIN && value <= INT_MAX) {
            return static_cast<int>(value);
        }
    }
    return std::nullopt;
}

}  // namespace

WebPreferences::WebPreferences() {
    if (brimtol_storage_available() == 0) {
        ReportRefused();
    }
}

void WebPreferences::ReportRefused() const {
    if (!reported_) {
        reported_ = true;
        std::fputs(
            "brimtol: the browser's storage cannot be written (full, or refused in a "
            "private window); progress lasts until the page closes\n",
            stderr);
    }
}

const WebPreferences::Value* WebPreferences::Find(std::string_view key) const {
    auto found = values_.find(key);
    if (found == values_.end()) {
        std::optional<Value> value;
        if (char* stored = brimtol_storage_read(StorageKey(key).c_str())) {
            value = Decode(stored);
            // The returned buffer belongs to the caller, and Decode has copied what it needs.
            std::free(stored);
        }
        // A missing or unreadable entry is remembered as an empty optional, so storage is not
        // asked again. Later changes made by another tab are therefore not seen.
        found = values_.emplace(std::string(key), std::move(value)).first;
    }
    return found->second ? &*found->second : nullptr;
}

void WebPreferences::Store(std::string_view key, Value value) {
    const std::string encoded = std::holds_alternative<int>(value)
                                    ? "i:" + std::to_string(std::get<int>(value))
                                    : "s:" + std::get<std::string>(value);
    if (brimtol_storage_write(StorageKey(key).c_str(), encoded.c_str()) == 0) {
        ReportRefused();
    }
    values_.insert_or_assign(std::string(key), std::optional<Value>(std::move(value)));
}

bool WebPreferences::HasKey(std::string_view key) const {
    return Find(key) != nullptr;
}

int WebPreferences::GetInt(std::string_view key, int defaultValue) const {
    const Value* value = Find(key);
    // A value of the other type counts as absent here and gives the default, although HasKey
    // reports it.
    return value != nullptr && std::holds_alternative<int>(*value) ? std::get<int>(*value)
                                                                   : defaultValue;
}

void WebPreferences::SetInt(std::string_view key, int value) {
    Store(key, value);
}

std::string WebPreferences::GetString(std::string_view key, std::string_view defaultValue) const {
    const Value* value = Find(key);
    return value != nullptr && std::holds_alternative<std::string>(*value)
               ? std::get<std::string>(*value)
               : std::string(defaultValue);
}

void WebPreferences::SetString(std::string_view key, std::string_view value) {
    Store(key, std::string(value));
}

}  // namespace engine
