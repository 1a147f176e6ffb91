#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace server {

// The forms of a name the service stores and compares, through ICU. Only the service has them:
// the game's name screen and the browser build keep NameRules alone. Thread-safe.
class NameForms {
  public:
    struct Forms {
        // NFC of the name as sent: what a board stores and lists.
        std::string stored;
        // Its confusable skeleton (Unicode's UTS #39, ICU's spoof checker): names that look
        // alike, such as a Latin "Alice" and one with a Cyrillic "А", share it.
        std::string skeleton{};
    };

    // The forms of a decoded name, or why no board takes it: NameRules' problem with the name as
    // sent or as stored, a character that draws nothing (U+2800 braille blank, format
    // characters), nothing but combining marks, or one mark repeated on a letter. Throws
    // std::runtime_error when ICU cannot run (its data missing).
    static std::variant<Forms, std::string> Of(std::string_view sent);
    // NFC of `name`, which should be UTF-8; a stored name from before the service normalised
    // names may be in another form of the same text.
    static std::string Stored(std::string_view name);
    // The skeleton of `name`, in whichever normal form it is; a byte that is not UTF-8 counts as
    // U+FFFD.
    static std::string Skeleton(std::string_view name);
};

}  // namespace server
