#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/platform/preferences.h"

namespace engine {

// The preferences store in the browser's storage (localStorage), one entry per key: "brimtol:"
// and the key, holding "i:" and the integer in decimal or "s:" and the string. A write is in
// storage when it returns (the browser's storage writes are synchronous), so a reload keeps it.
// Storage that is full or refused (a private window, storage blocked for the site) is said once
// on stderr, and the game plays on with the values in memory.
class WebPreferences final : public Preferences {
  public:
    WebPreferences();

    bool HasKey(std::string_view key) const override;
    int GetInt(std::string_view key, int defaultValue) const override;
    void SetInt(std::string_view key, int value) override;
    std::string GetString(std::string_view key, std::string_view defaultValue) const override;
    void SetString(std::string_view key, std::string_view value) override;

  private:
    using Value = std::variant<int, std::string>;

    // The key's value: from memory, else read once from storage.
    const Value* Find(std::string_view key) const;
    void Store(std::string_view key, Value value);
    void ReportRefused() const;

    mutable std::map<std::string, std::optional<Value>, std::less<>> values_;
    mutable bool reported_ = false;
};

}  // namespace engine
