#include "engine/data/strict_json.h"

#include <algorithm>
#include <set>
#include <utility>

namespace engine {

namespace {

using Json = nlohmann::json;

// Follows the parse: where each value sits, which keys each open object has, how deep it is, and
// how many values it has taken in.
class Follower {
  public:
    explicit Follower(const StrictJson::Limits& limits) : limits_(limits) {}

    bool Observe(int depth, Json::parse_event_t event, const Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start:
            case Json::parse_event_t::array_start:
                CountValue();
                if (depth >= StrictJson::kMaxDepth) {
                    Fail(StrictJson::Error::Kind::TooDeep, Innermost::LastMember);
                }
                open_.push_back({.isArray = event == Json::parse_event_t::array_start});
                break;
            case Json::parse_event_t::key:
                CountMember();
                NoteKey(parsed.get<std::string>());
                break;
            case Json::parse_event_t::value:
                CountValue();
                break;
            case Json::parse_event_t::object_end:
            case Json::parse_event_t::array_end:
                open_.pop_back();
                break;
        }
        return true;
    }

    // How far into the innermost open container a path goes: to the container itself, to its
    // last key or element met, or (while a value is read) to the element being read.
    enum class Innermost { Container, LastMember, Reading };

    StrictJson::Path Here(Innermost innermost) const {
        StrictJson::Path path;
        for (std::size_t i = 0; i < open_.size(); ++i) {
            const Container& container = open_[i];
            const Innermost step = i + 1 == open_.size() ? innermost : Innermost::LastMember;
            if (step == Innermost::Container) {
                break;
            }
            if (container.isArray) {
                if (step == Innermost::Reading) {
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

    [[noreturn]] void Fail(StrictJson::Error::Kind kind, Innermost innermost) const {
        throw StrictJson::Error(kind, Here(innermost), 0, 0);
    }

  private:
    struct Container {
        bool isArray = false;
        // Elements of an array, keys of an object, met so far.
        std::size_t count = 0;
        bool hasKey = false;
        std::string key = {};
        std::set<std::string, std::less<>> keys = {};
    };

    // A value starts: one more in the text and, inside an array, one more element of it. It is
    // refused before it is kept.
    void CountValue() {
        if (values_ == limits_.mostValues) {
            Fail(StrictJson::Error::Kind::TooManyValues, Innermost::Reading);
        }
        ++values_;
        if (!open_.empty() && open_.back().isArray) {
            CountMember();
        }
    }

    void CountMember() {
        Container& container = open_.back();
        if (container.count == limits_.mostMembers) {
            Fail(StrictJson::Error::Kind::TooManyMembers, Innermost::Container);
        }
        ++container.count;
    }

    void NoteKey(std::string key) {
        Container& object = open_.back();
        const bool repeated = !object.keys.insert(key).second;
        object.key = std::move(key);
        object.hasKey = true;
        if (repeated) {
            Fail(StrictJson::Error::Kind::RepeatedKey, Innermost::LastMember);
        }
    }

    const StrictJson::Limits& limits_;
    std::size_t values_ = 0;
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
    return Parse(text, Limits{});
}

Json StrictJson::Parse(std::string_view text, const Limits& limits) {
    // The library takes a NUL byte for the end of the text and would accept whatever follows it.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        const auto [line, column] = Position(text, nul + 1);
        throw Error(Error::Kind::Syntax, {}, line, column);
    }
    Follower follower(limits);
    const Json::parser_callback_t observe = [&follower](int depth, Json::parse_event_t event,
                                                        Json& parsed) {
        return follower.Observe(depth, event, parsed);
    };
    try {
        return Json::parse(text.begin(), text.end(), observe);
    } catch (const Json::parse_error& error) {
        const auto [line, column] = Position(text, error.byte);
        throw Error(Error::Kind::Syntax, follower.Here(Follower::Innermost::Reading), line, column);
    } catch (const Json::out_of_range&) {
        throw Error(Error::Kind::NumberTooLarge, follower.Here(Follower::Innermost::Reading), 0, 0);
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
