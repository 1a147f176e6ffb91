#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

// The game's persistent key-value store: 32-bit integers and UTF-8 strings under exact,
// case-sensitive keys. Every write is kept when it returns; the game never asks for a flush.
// Each platform stores it its own way (a SQLite file on the desktop, the browser's storage on
// the web); the context holds the one the game uses. Main thread only.
class Preferences {
  public:
    // The current context's store.
    static Preferences& Current();

    virtual ~Preferences() = default;

    // True when the key holds a value of either type.
    virtual bool HasKey(std::string_view key) const = 0;
    // The key's integer, or `defaultValue` when it is absent or holds a string.
    virtual int GetInt(std::string_view key, int defaultValue) const = 0;
    // Stores an integer under the key, replacing any value.
    virtual void SetInt(std::string_view key, int value) = 0;
    // The key's string, or `defaultValue` when it is absent or holds an integer.
    virtual std::string GetString(std::string_view key, std::string_view defaultValue) const = 0;
    // Stores a string under the key, replacing any value.
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    // Called once a frame: a store whose writes can wait (for a file another program has locked)
    // moves them on here. Never blocks.
    virtual void Poll() {}
};

// A store that lasts as long as the run: the stand-in of a platform with no storage.
class MemoryPreferences final : public Preferences {
  public:
    bool HasKey(std::string_view key) const override;
    int GetInt(std::string_view key, int defaultValue) const override;
    void SetInt(std::string_view key, int value) override;
    std::string GetString(std::string_view key, std::string_view defaultValue) const override;
    void SetString(std::string_view key, std::string_view value) override;

  private:
    std::map<std::string, std::variant<int, std::string>, std::less<>> values_;
};

}  // namespace engine
