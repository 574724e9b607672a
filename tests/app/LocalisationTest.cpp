/*
 * Checks the message catalogue and the language state. Every French message and its English
 * counterpart 1000 numbers higher must hold real text; other language blocks hold text or the "#"
 * mark, and lookups move to the current language's block. Changes of language must update
 * direction, LCID and resource module. The tests that depend on the language call SetLanguage
 * first, since the state is process-wide. The last test runs only when CTest supplies
 * SV_EXPECTED_LANGUAGE.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/InstallerState.h"
#include "app/Localisation.h"

namespace sv {
namespace {

// The numbers 1000–1018 and 1100–1129, except 1116 and 1128: 19 + 28 = 47 messages in each block.
std::vector<std::uint32_t> MessageNumbers() {
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t n = 1000; n <= 1018; ++n) numbers.push_back(n);
    for (std::uint32_t n = 1100; n <= 1129; ++n)
        if (n != 1116 && n != 1128) numbers.push_back(n);
    return numbers;
}

// French text sits at n and English at n + 1000; neither may be empty or the "#" untranslated
// mark.
TEST(Catalogue, FrenchAndEnglishBlocksAreComplete) {
    for (std::uint32_t n : MessageNumbers()) {
        EXPECT_FALSE(LoadMessage(n).empty()) << n;
        EXPECT_NE(LoadMessage(n), L"#") << n;
        EXPECT_FALSE(LoadMessage(n + 1000).empty()) << n + 1000;
        EXPECT_NE(LoadMessage(n + 1000), L"#") << n + 1000;
    }
}

TEST(Catalogue, EveryLanguageBlockHasEveryMessageAndTheUntranslatedOnesOnlyMarks) {
    for (const auto& language : Languages()) {
        // French and English, checked by the previous test, are skipped here.
        if (language.index <= kEnglish) continue;
        int marks = 0;
        for (std::uint32_t n : MessageNumbers()) {
            // A language's copy of message n sits at n plus that language's catalogueOffset.
            const std::wstring text = LoadMessage(n + static_cast<std::uint32_t>(language.catalogueOffset));
            EXPECT_FALSE(text.empty()) << language.englishName << " " << n;
            if (text == L"#") ++marks;
            // Installer languages must translate everything, with one exception: Czech (index 12)
            // marks message 1007, which the lookup test shows falling back to the English text.
            if (IsInstallerLanguage(language.index)) {
                const bool czechInstall = language.index == 12 && n == 1007;
                EXPECT_EQ(text == L"#", czechInstall) << language.englishName << " " << n;
            }
        }
        // These languages are wholly untranslated, so all 47 of their messages must be marks.
        const bool allMarks = language.index == 10 || language.index == 8 || language.index == 14 ||
                              language.index == 15 || language.index == 17 || language.index == 18 ||
                              language.index == 20;
        if (allMarks) {
            EXPECT_EQ(marks, static_cast<int>(MessageNumbers().size())) << language.englishName;
        }
    }
}

TEST(Catalogue, EnglishTextsKeepTheirExactSpacing) {
    EXPECT_EQ(LoadMessage(2115), L"Copying File  %1...");
    EXPECT_EQ(LoadMessage(2110), L"Installation is not complete.\r\n\r\nDo you still confirm exit Installation ?");
    EXPECT_EQ(LoadMessage(2129),
              L"'%1' will be installed in the selected Langage, but the Installer, still under translation,  shall run "
              L"in English.");
    EXPECT_EQ(LoadMessage(2014), L"Select Installation Langage");
    EXPECT_EQ(LoadMessage(1126),
              L"Vous devez disposer de privil\u00E8ges d'administrateur sur cet ordinateur pour pouvoir effectuer "
              L"l'installation.");
    EXPECT_EQ(LoadMessage(1127), L"Vous devez fermer '%1' avant de poursuivre l'installation.");
    EXPECT_EQ(LoadMessage(99999), L"");  // no such message: empty
}

TEST(Catalogue, LookupFollowsTheCurrentLanguage) {
    struct Case {
        LanguageIndex language;
        std::uint32_t n;
        std::uint32_t expected;
    };
    // German 1000 gives 3000 and Italian 6000. Index 5 gives 2000, the English id. Czech 1007
    // gives English 2007 because its own entry is a mark, while Czech 1006 keeps 13006. French
    // keeps the base number, and English adds 1000.
    const Case cases[] = {{kGerman, 1000, 3000}, {kItalian, 1000, 6000}, {5, 1000, 2000}, {12, 1007, 2007},
                          {12, 1006, 13006},     {kFrench, 1126, 1126},  {kEnglish, 1126, 2126}};
    for (const auto& c : cases) {
        SetLanguage(c.language);
        EXPECT_EQ(CatalogueId(c.n), c.expected) << c.language << " " << c.n;
    }
    SetLanguage(12);
    EXPECT_EQ(CatalogueText(1007), L"Install");
}

TEST(Catalogue, ApplicationTitle) {
    SetLanguage(kEnglish);
    EXPECT_EQ(InstallerState::ApplicationTitle(), L"Installer \u2013 Sarvelix 6.04h");
    SetLanguage(kFrench);
    EXPECT_EQ(InstallerState::ApplicationTitle(), L"Installeur \u2013 Sarvelio 6.04h");
    // Index 15 is one of the all-marks languages above.
    SetLanguage(15);  // Polish: untranslated, the English text with the English product name
    EXPECT_EQ(InstallerState::ApplicationTitle(), L"Installer \u2013 Sarvelix 6.04h");
}

TEST(Catalogue, FormatInserts) {
    EXPECT_EQ(FormatInserts(L"Update from '%1' to '%2'.", L"A", L"B"), L"Update from 'A' to 'B'.");
    // Inserts may come in any order, and "%%" gives a single percent sign.
    EXPECT_EQ(FormatInserts(L"%2%1%%", L"a", L"b"), L"ba%");
}

TEST(LanguageState, CreationAndChanges) {
    LanguageState& state = GetLanguageState();
    // These expectations hold only before any test in the process has changed the language.
    EXPECT_EQ(state.index, kFrench);
    EXPECT_EQ(state.availableMask, 1u);
    // Mask 0 is replaced by the available mask, 1, which leaves French as the only choice.
    EXPECT_EQ(DefaultLanguage(0), kFrench);  // mask 0 means the available mask: French only
    EXPECT_NE(ResourceModule(), nullptr);
    SetLanguage(kHebrew);
    EXPECT_EQ(state.index, kHebrew);
    // After any change the module is null again and must be fetched anew.
    EXPECT_EQ(state.resourceModule, nullptr);  // emptied on every change
    EXPECT_TRUE(state.rightToLeft);
    EXPECT_EQ(LANGIDFROMLCID(state.lcid), 0x040D);
    SetLanguage(kGerman);
    EXPECT_FALSE(state.rightToLeft);
    EXPECT_EQ(LANGIDFROMLCID(state.lcid), 0x0407);
    // Numbers keep the "C" conventions whatever the language.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

TEST(LanguageState, NativeNamesOfTheListedLanguages) {
    for (LanguageIndex language : StartPageLanguages()) {
        const std::wstring name = NativeLanguageName(language);
        ASSERT_FALSE(name.empty()) << language;
        // The first letter must be upper case or have no case at all.
        EXPECT_TRUE(IsCharUpperW(name[0]) || !IsCharLowerW(name[0])) << test::Narrow(name);
    }
    EXPECT_EQ(NativeLanguageName(kFrench), L"Fran\u00E7ais");
    EXPECT_EQ(NativeLanguageName(kGerman), L"Deutsch");
    EXPECT_EQ(NativeLanguageName(kEnglish), L"English");
    // The system may know no name for Serbian (Latin); ours is the same fact.
    EXPECT_EQ(NativeLanguageName(20), L"Srpski");
}

TEST(LanguageState, OnlyHebrewIsRightToLeft) {
    for (const auto& language : Languages()) EXPECT_EQ(IsRightToLeft(language.index), language.index == kHebrew);
}

// Run by CTest once per simulated user language (LC_ALL before wine sets the user's default
// language); SV_EXPECTED_LANGUAGE is the language the installer must settle on.
TEST(UserLanguage, SettlesFromSystemLanguage) {
    const char* expected = std::getenv("SV_EXPECTED_LANGUAGE");
    if (expected == nullptr) GTEST_SKIP() << "run through CTest with a simulated user language";
    test::ProductRegistrySandbox sandbox;
    InstallerState state;
    // The sandbox keeps any installed product's registry data from taking part in the choice.
    state.SettleLanguage();
    EXPECT_EQ(CurrentLanguage(), std::atoi(expected)) << "user LANGID " << std::hex << GetUserDefaultLangID();
}

}  // namespace
}  // namespace sv
