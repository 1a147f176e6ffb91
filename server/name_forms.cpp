#include "server/name_forms.h"

#include <unicode/normalizer2.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>

#include <optional>
#include <stdexcept>

#include "server/name_rules.h"

namespace server {

namespace {

void Check(UErrorCode status, const char* doing) {
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string("name forms: cannot ") + doing + " (ICU says " +
                                 u_errorName(status) + ")");
    }
}

icu::UnicodeSet FrozenSet(const char* pattern) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeSet set(icu::UnicodeString(pattern, -1, US_INV), status);
    Check(status, "read a character set");
    set.freeze();
    return set;
}

// Made once and only read after, which ICU allows from any number of threads at once.
class Icu {
  public:
    Icu() {
        UErrorCode status = U_ZERO_ERROR;
        nfc_ = icu::Normalizer2::getNFCInstance(status);
        Check(status, "load NFC");
        spoof_.adoptInstead(uspoof_open(&status));
        uspoof_setChecks(spoof_.getAlias(), USPOOF_INVISIBLE, &status);
        Check(status, "open the spoof checker");
    }

    icu::UnicodeString Nfc(std::string_view name) const {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString text = nfc_->normalize(Unicode(name), status);
        Check(status, "normalise a name");
        return text;
    }

    icu::UnicodeString Skeleton(const icu::UnicodeString& text) const {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString skeleton;
        uspoof_getSkeletonUnicodeString(spoof_.getAlias(), 0, text, skeleton, &status);
        Check(status, "make a name's skeleton");
        return skeleton;
    }

    // Why `text` shows as less than it holds, or nothing.
    std::optional<std::string> ShowingProblem(const icu::UnicodeString& text) const {
        if (drawsNothing_.containsSome(text)) {
            return "name: contains a character that shows nothing (such as U+2800 or a format "
                   "character)";
        }
        if (marksAndSpaces_.containsAll(text)) {
            return "name: only combining marks, which show nothing on their own";
        }
        UErrorCode status = U_ZERO_ERROR;
        const int32_t found = uspoof_checkUnicodeString(spoof_.getAlias(), text, nullptr, &status);
        Check(status, "check a name");
        if ((found & USPOOF_INVISIBLE) != 0) {
            return "name: repeats a combining mark on one letter, which shows as one";
        }
        return std::nullopt;
    }

    static icu::UnicodeString Unicode(std::string_view name) {
        return icu::UnicodeString::fromUTF8(
            icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    }

  private:
    const icu::Normalizer2* nfc_ = nullptr;
    icu::LocalUSpoofCheckerPointer spoof_;
    // White space but the plain space, Unicode's default-ignorable and format characters (but the
    // prepended marks such as U+0600, which draw a sign), and U+2800 braille pattern blank, which
    // Unicode files as a symbol though it draws nothing.
    const icu::UnicodeSet drawsNothing_ = FrozenSet(
        "[[:White_Space:][:Default_Ignorable_Code_Point:][[:Cf:]-[:Prepended_Concatenation_Mark:]]"
        "[\\u2800]-[\\u0020]]");
    // Marks need a letter to sit on; plain spaces between them give them none.
    const icu::UnicodeSet marksAndSpaces_ = FrozenSet("[[:M:][\\u0020]]");
};

const Icu& TheIcu() {
    static const Icu icu;
    return icu;
}

std::string Utf8(const icu::UnicodeString& text) {
    std::string bytes;
    text.toUTF8String(bytes);
    return bytes;
}

}  // namespace

std::variant<NameForms::Forms, std::string> NameForms::Of(std::string_view sent) {
    if (std::optional<std::string> problem = NameRules::NameProblem(sent)) {
        return *std::move(problem);
    }
    const Icu& icu = TheIcu();
    const icu::UnicodeString text = icu.Nfc(sent);
    Forms forms{.stored = Utf8(text)};
    // Composing may lengthen a name (U+0958 becomes two characters), so the stored form keeps
    // the rules too.
    if (forms.stored != sent) {
        if (std::optional<std::string> problem = NameRules::NameProblem(forms.stored)) {
            return *std::move(problem);
        }
    }
    if (std::optional<std::string> problem = icu.ShowingProblem(text)) {
        return *std::move(problem);
    }
    forms.skeleton = Utf8(icu.Skeleton(text));
    return forms;
}

std::string NameForms::Stored(std::string_view name) {
    return Utf8(TheIcu().Nfc(name));
}

std::string NameForms::Skeleton(std::string_view name) {
    return Utf8(TheIcu().Skeleton(Icu::Unicode(name)));
}

}  // namespace server
