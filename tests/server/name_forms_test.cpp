/*
 * Checks NameForms without a server or store. Of turns a sent name into either its forms, the
 * spelling to store and a skeleton shared by names that look alike, or a text saying why it is
 * refused; the two tests take one outcome each.
 */
#include "server/name_forms.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace server {
namespace {

constexpr const char* kBlank =
    "name: contains a character that shows nothing (such as U+2800 or a format character)\n";
constexpr const char* kMarksOnly = "name: only combining marks, which show nothing on their own\n";

// The skeleton is compared with that of the lookalike, not with a fixed text, so how skeletons are
// spelled may change as long as lookalikes still meet. Only composition changes the stored form:
// "CarI" stays as sent though it shares a skeleton with "Carl".
TEST(NameFormsTest, StoredFormsAndSkeletons) {
    const struct {
        std::string sent;
        std::string stored;
        std::string looksLike;
    } cases[] = {
        {"\xd0\x90lice", "\xd0\x90lice", "Alice"},
        {"\xef\xbc\xa1lice", "\xef\xbc\xa1lice", "Alice"},
        {"Jose\xcc\x81", "Jos\xc3\xa9", "Jos\xc3\xa9"},
        {"CarI", "CarI", "Carl"},
        {"Bob1", "Bob1", "Bobl"},
        {"Amie", "Amie", "Arnie"},
        {"Ann Lee", "Ann Lee", "Ann Lee"},
    };
    for (const auto& c : cases) {
        const auto forms = NameForms::Of(c.sent);
        ASSERT_TRUE(std::holds_alternative<NameForms::Forms>(forms)) << c.sent;
        EXPECT_EQ(std::get<NameForms::Forms>(forms).stored, c.stored) << c.sent;
        EXPECT_EQ(std::get<NameForms::Forms>(forms).skeleton, NameForms::Skeleton(c.looksLike))
            << c.sent;
    }
    // "alice" is here because letter case alone must keep two names apart.
    for (const std::string distinct : {"Anne", "Ann", "Bob2", "alice", "Jose"}) {
        EXPECT_NE(NameForms::Skeleton(distinct), NameForms::Skeleton("Alice")) << distinct;
    }
}

TEST(NameFormsTest, RefusesWhatShowsAsLessThanItHolds) {
    const struct {
        std::string sent;
        std::string says;
    } cases[] = {
        {"Ann\xef\xbf\xb9", kBlank},  // U+FFF9, a format character NameRules lets through
        {"\xcc\x81 \xcc\x81", kMarksOnly},
        {"Jose\xcc\x81\xcc\x81",
         "name: repeats a combining mark on one letter, which shows as one\n"},
        // Ten U+0958 are 30 bytes, and 60 once composed (it decomposes in NFC).
        {"\xe0\xa5\x98\xe0\xa5\x98\xe0\xa5\x98\xe0\xa5\x98\xe0\xa5\x98\xe0\xa5\x98\xe0\xa5\x98"
         "\xe0\xa5\x98\xe0\xa5\x98\xe0\xa5\x98",
         "name: longer than 32 bytes\n"},
        {"Ann ", "name: starts or ends with a space\n"},
    };
    // The expected texts carry the newline of a reply's body, which Of leaves out, so it is added
    // before comparing.
    for (const auto& c : cases) {
        const auto forms = NameForms::Of(c.sent);
        ASSERT_TRUE(std::holds_alternative<std::string>(forms)) << c.sent;
        EXPECT_EQ(std::get<std::string>(forms) + "\n", c.says) << c.sent;
    }
}

}  // namespace
}  // namespace server
