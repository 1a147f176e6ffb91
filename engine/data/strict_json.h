#pragma once

#include <cstddef>
#include <limits>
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
// stands. Counts may be bounded too, so that a huge text is refused as soon as it passes them,
// with the memory of only that many values spent. The errors say where, never what: a message
// may not quote the text, which can be huge or secret.
class StrictJson {
  public:
    static constexpr int kMaxDepth = 64;

    // How many values a parse takes in before it refuses the text; none is bounded by default.
    struct Limits {
        // In one array, or members of one object.
        std::size_t mostMembers = std::numeric_limits<std::size_t>::max();
        // In the whole text, every array and object counted as one besides what it holds.
        std::size_t mostValues = std::numeric_limits<std::size_t>::max();
    };

    // One step of the way to a value: an object's key or an array's index.
    using Step = std::variant<std::string, std::size_t>;
    using Path = std::vector<Step>;

    class Error : public std::runtime_error {
      public:
        enum class Kind {
            Syntax,
            RepeatedKey,
            TooDeep,
            NumberTooLarge,
            TooManyMembers,
            TooManyValues
        };

        Error(Kind kind, Path path, std::size_t line, std::size_t column);

        Kind kind() const { return kind_; }
        // Where the problem is: the key given twice, the container opened too deep or holding
        // too many members, the value whose number is too large or that is one too many; for a
        // syntax error, the key being read when it stopped.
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
    static nlohmann::json Parse(std::string_view text, const Limits& limits);

    // A value as a message may show it: a number, true/false/null or a string of at most 40
    // characters as written in JSON; a longer string cut with "..."; an object or an array only
    // by its kind, so no message ever walks a whole document.
    static std::string Describe(const nlohmann::json& value);
};

}  // namespace engine
