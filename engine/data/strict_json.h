#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

// A JSON file that people write (a level table, settings), read strictly: a key given twice is
// refused (the library would keep only the last and hide a value), nesting deeper than a sane
// file needs is refused before it is walked, and a number beyond every type is refused where it
// stands. The errors say where, never what: a message may not quote the text, which can be huge
// or secret.
class StrictJson {
  public:
    static constexpr int kMaxDepth = 64;

    // One step of the way to a value: an object's key or an array's index.
    using Step = std::variant<std::string, std::size_t>;
    using Path = std::vector<Step>;

    class Error : public std::runtime_error {
      public:
        enum class Kind { Syntax, RepeatedKey, TooDeep, NumberTooLarge };

        Error(Kind kind, Path path, std::size_t line, std::size_t column);

        Kind kind() const { return kind_; }
        // Where the problem is: the key given twice, the container opened too deep, the value
        // whose number is too large; for a syntax error, the key being read when it stopped.
        const Path& path() const { return path_; }
        // For a syntax error: where the parse stopped, counted from 1.
        std::size_t line() const { return line_; }
        std::size_t column() const { return column_; }

      private:
        Kind kind_;
        Path path_;
        std::size_t line_;
        std::size_t column_;
    };

    // Throws Error.
    static nlohmann::json Parse(std::string_view text);

    // A value as a message may show it: a number, true/false/null or a string of at most 40
    // characters as written in JSON; a longer string cut with "..."; an object or an array only
    // by its kind, so no message ever walks a whole document.
    static std::string Describe(const nlohmann::json& value);
};

}  // namespace engine
