// Path arithmetic on UTF-16 text.
#include <gtest/gtest.h>

#include "PayloadTestSupport.h"
#include "payload/PathText.h"

namespace sv::test {
namespace {

using namespace path_text;

// Parent drops the last element and any trailing separators but never climbs above the root, so
// "C:\\", "\\\\srv\\share" and "/" stay as they are, while the single relative element "a" gives
// empty text.
TEST(PathTextTest, Parent) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"C:\\a\\b", "C:\\a"},  {"C:\\a\\b\\", "C:\\a"}, {"C:\\a", "C:\\"},
        {"C:\\", "C:\\"},       {"C:/a//b", "C:/a"},     {"\\\\srv\\share\\x", "\\\\srv\\share"},
        {"\\\\srv\\share", "\\\\srv\\share"},            {"a\\b", "a"},
        {"a", ""},              {"/a", "/"},             {"/", "/"},
    };
    for (const auto& [path, parent] : cases) EXPECT_EQ(Parent(U(path)), U(parent)) << path;
}

// FileName takes what follows the last separator or drive colon, so "C:x.dll" gives "x.dll", and a
// trailing separator leaves an empty name.
TEST(PathTextTest, FileName) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"C:\\build\\x.dll", "x.dll"}, {"/build/x.dll", "x.dll"}, {"x.dll", "x.dll"},
        {"C:x.dll", "x.dll"},          {"dir\\", ""},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(FileName(U(path)), U(name)) << path;
}

// Only a drive followed by a separator, or a leading pair of separators, counts as absolute; a
// bare drive "C:" and a drive-relative "C:x" do not.
TEST(PathTextTest, IsAbsolute) {
    for (const char* path : {"C:\\x", "c:/x", "\\\\server\\share", "//?/C:/x"}) EXPECT_TRUE(IsAbsolute(U(path))) << path;
    for (const char* path : {"", "C:", "C:x", "Sarvelix Examples", "x\\y"}) EXPECT_FALSE(IsAbsolute(U(path))) << path;
}

// Separators of either kind, repeated or trailing, do not matter, but case does, and so does the
// kind of root: "\\a" is not "a", and "\\\\a\\b" is not "\\a\\b".
TEST(PathTextTest, SameElementsIgnoresTheSeparatorsKindAndRepetition) {
    EXPECT_TRUE(SameElements(U("C:\\a\\b"), U("C:/a//b/")));
    EXPECT_FALSE(SameElements(U("C:\\a\\b"), U("C:\\a\\B")));
    EXPECT_FALSE(SameElements(U("\\a"), U("a")));
    EXPECT_FALSE(SameElements(U("\\\\a\\b"), U("\\a\\b")));
}

// Worked case: "\\\\srv\\share\\x" gives 11, two separators plus "srv", one separator and "share"
// (2+3+1+5), without the separator before "x".
TEST(PathTextTest, RootLength) {
    const std::vector<std::pair<const char*, std::size_t>> cases = {
        {"C:\\a", 3}, {"C:", 2}, {"C:a", 2}, {"\\\\srv\\share\\x", 11}, {"\\a", 1}, {"/a", 1}, {"a\\b", 0}, {"", 0},
    };
    for (const auto& [path, length] : cases) EXPECT_EQ(RootLength(U(path)), length) << path;
}

// The house's comparison ignoring case; its key is equal exactly for the texts it takes as the same.
TEST(PathTextTest, SameTextIgnoringCaseAndItsKey) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // The "a\\b" against "A/B" case shows that the text comparison treats separators as plain
    // characters; only the element comparisons below ignore them.
    const Case cases[] = {
        {"Kavrenco", "KAVRENCO", true}, {"Program Files", "program files", true}, {"", "", true},
        {"Kavrenco", "Kavrenc", false}, {"A", "B", false},                         {"a\\b", "A/B", false},
#ifdef _WIN32
        {"Donn\u00e9es", "DONN\u00c9ES", true},  // the user's locale folds beyond ASCII
#endif
    };
    // Each pair is checked twice, directly and through CaseKey, so the key must match exactly when
    // the comparison does and differ when it does not.
    for (const Case& c : cases) {
        EXPECT_EQ(SameTextIgnoringCase(U(c.a), U(c.b)), c.same) << c.a << " | " << c.b;
        EXPECT_EQ(CaseKey(U(c.a)) == CaseKey(U(c.b)), c.same) << c.a << " | " << c.b;
    }
    // Elements first drops separators and repetition, then the elements are compared ignoring
    // case; a shorter list that is a prefix of the other still differs.
    EXPECT_TRUE(SameElementsIgnoringCase(Elements(U("C:\\Apps\\K")), Elements(U("c:/APPS//k/"))));
    EXPECT_FALSE(SameElementsIgnoringCase(Elements(U("C:\\Apps\\K")), Elements(U("C:\\Apps"))));
}

// Whole elements are compared, not text prefixes: "Program Files (x86)" is not below "Program
// Files", nor is "C:\\Program"; an empty folder contains nothing.
TEST(PathTextTest, IsSameOrBelowComparesWholeElementsIgnoringCase) {
    struct Case {
        const char* path;
        const char* folder;
        bool below;
    };
    const Case cases[] = {
        {"C:\\Program Files\\Kavrenco", "C:\\Program Files", true},
        {"c:\\program files", "C:\\Program Files\\", true},
        {"C:/Program Files/x", "C:\\PROGRAM FILES", true},
        {"C:\\Program Files (x86)\\x", "C:\\Program Files", false},
        {"C:\\Program", "C:\\Program Files", false},
        {"C:\\x", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSameOrBelow(U(c.path), U(c.folder)), c.below) << c.path << " | " << c.folder;
}

// Join adds one kSeparator only when both parts are non-empty and the first does not already end
// in a separator, as with "C:\\".
TEST(PathTextTest, JoinInsertsOneSeparator) {
    // kSeparator is the platform's own, so the expected text is built from it rather than written
    // out.
    const Utf16String sep(1, kSeparator);
    EXPECT_EQ(Join(U("C:\\a"), U("b")), U("C:\\a") + sep + U("b"));
    EXPECT_EQ(Join(U("C:\\"), U("b")), U("C:\\b"));
    EXPECT_EQ(Join(U(""), U("b")), U("b"));
    EXPECT_EQ(Join(U("a"), U("")), U("a"));
}

}  // namespace
}  // namespace sv::test
