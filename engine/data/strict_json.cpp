/*
 * Parses JSON with the library while a callback mirrors the open containers on a stack, which adds
 * refusals for repeated keys and deep nesting. Parse owns the follower outside its try block, so
 * the handlers can still ask it for the path when the library throws. The follower's own errors
 * are already StrictJson::Error and pass those handlers unchanged.
 */
#include "engine/data/strict_json.h"

#include <algorithm>
#include <set>
#include <utility>

namespace engine {

namespace {

using Json = nlohmann::json;

// Follows the parse: where each value sits, which keys each open object has, how deep it is.
class Follower {
  public:
    bool Observe(int depth, Json::parse_event_t event, const Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start:
            case Json::parse_event_t::array_start:
                // Counted before the push, so the new container is an element of the array around
                // it, not of itself.
                CountElement();
                // The depth passed in is that of the parent, 0 for the outermost container, so
                // exactly kMaxDepth nested levels are accepted.
                if (depth >= StrictJson::kMaxDepth) {
                    Fail(StrictJson::Error::Kind::TooDeep);
                }
                open_.push_back({.isArray = event == Json::parse_event_t::array_start});
                break;
            case Json::parse_event_t::key:
                NoteKey(parsed.get<std::string>());
                break;
            case Json::parse_event_t::value:
                CountElement();
                break;
            case Json::parse_event_t::object_end:
            case Json::parse_event_t::array_end:
                open_.pop_back();
                break;
        }
        // Returning false would make the library drop the value from the result.
        return true;
    }

    // Where the parse is: the open containers, down to the last key or element met, or (while
    // `reading` a value) to the element being read.
    StrictJson::Path Here(bool reading = false) const {
        StrictJson::Path path;
        for (std::size_t i = 0; i < open_.size(); ++i) {
            const Container& container = open_[i];
            const bool innermost = i + 1 == open_.size();
            if (container.isArray) {
                // In [10, 20, x the count is 2 when x fails, so the element being read has index
                // 2. An outer array has already counted the container open inside it, so its index
                // is count - 1.
                if (reading && innermost) {
                    path.emplace_back(container.count);
                } else if (container.count > 0) {
                    path.emplace_back(container.count - 1);
                }
            } else if (container.hasKey) {
                path.emplace_back(container.key);
            }
        }
        return path;
    }

    [[noreturn]] void Fail(StrictJson::Error::Kind kind) const {
        // Zero line and column mean no text position, as the callback is not given one.
        throw StrictJson::Error(kind, Here(), 0, 0);
    }

  private:
    struct Container {
        bool isArray = false;
        std::size_t count = 0;
        bool hasKey = false;
        std::string key = {};
        std::set<std::string, std::less<>> keys = {};
    };

    void CountElement() {
        // Object members are located by key and a root value has no container, so neither is
        // counted.
        if (!open_.empty() && open_.back().isArray) {
            ++open_.back().count;
        }
    }

    void NoteKey(std::string key) {
        Container& object = open_.back();
        const bool repeated = !object.keys.insert(key).second;
        object.key = std::move(key);
        // The key is recorded before the refusal so that the path ends in it: {"a":1,"a":1} fails
        // at a, even though the values agree.
        object.hasKey = true;
        if (repeated) {
            Fail(StrictJson::Error::Kind::RepeatedKey);
        }
    }

    std::vector<Container> open_;
};

// Line and column (from 1) of the byte before `byte`, where the library stopped.
std::pair<std::size_t, std::size_t> Position(std::string_view text, std::size_t byte) {
    const std::size_t end = std::min(byte == 0 ? 0 : byte - 1, text.size());
    const std::string_view before = text.substr(0, end);
    const std::size_t lineStart = before.rfind('\n');
    const std::size_t column = end - (lineStart == std::string_view::npos ? 0 : lineStart + 1);
    const auto line = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    return {line + 1, column + 1};
}

}  // namespace

StrictJson::Error::Error(Kind kind, Path path, std::size_t line, std::size_t column)
    : std::runtime_error("refused JSON"),
      kind_(kind),
      path_(std::move(path)),
      line_(line),
      column_(column) {}

Json StrictJson::Parse(std::string_view text) {
    Follower follower;
    const Json::parser_callback_t observe = [&follower](int depth, Json::parse_event_t event,
                                                        Json& parsed) {
        return follower.Observe(depth, event, parsed);
    };
    try {
        return Json::parse(text.begin(), text.end(), observe);
    } catch (const Json::parse_error& error) {
        const auto [line, column] = Position(text, error.byte);
        throw Error(Error::Kind::Syntax, follower.Here(true), line, column);
    } catch (const Json::out_of_range&) {
        // Thrown for a number beyond the range of a double, such as 1e999; unlike a parse error it
        // carries no byte offset.
        throw Error(Error::Kind::NumberTooLarge, follower.Here(true), 0, 0);
    }
}

std::string StrictJson::Describe(const Json& value) {
    constexpr std::size_t kLongest = 40;
    if (value.is_object()) {
        return "an object";
    }
    if (value.is_array()) {
        return "an array";
    }
    std::string text = value.dump();
    // The limit counts bytes of the dumped text, including a string's quotes and escapes.
    return text.size() <= kLongest ? text : text.substr(0, kLongest) + "...";
}

}  // namespace engine
