/*
 * Exercises the start-up decisions of InstallerState: the install mode taken from a registered
 * program's version information, the language restored from a stored registry value, the proposed
 * default folders, the search for and reading of a previous uninstall log, and the text given for
 * error codes. Most tests open a ProductRegistrySandbox, write registry values or fixture
 * registrations, then call InstallerState methods on a fresh object. The language set through
 * SetLanguage is process-wide and changes both the product name in titles and the default folder
 * names. ReadPreviousLog is called before ApplyDefaultFolders, because defaults only fill folders
 * that are still empty.
 */
#include <gtest/gtest.h>

#include <vector>

#include <shlobj.h>

#include <filesystem>

#include "TestSupport.h"
#include "app/InstallerState.h"
#include "app/Localisation.h"
#include "app/ProductIdentity.h"
#include "ulog/UlogWriter.h"

namespace sv {
namespace {

using test::Fixture;

// Each case registers one fixture and checks all three results together; for v6481 the update-from
// version packs the four parts 6, 4, 8, 1 into 16 bits each, giving 0x0006000400080001.
TEST(InstallModeDetection, FromRegisteredPrograms) {
    test::ProductRegistrySandbox sandbox;
    struct Case {
        const wchar_t* fixture;
        InstallMode mode;
        std::uint64_t updateFrom;
        const wchar_t* title;
    };
    // Fixtures without usable version information count as SameVersion here, so they are neither
    // updated from nor refused as newer.
    const Case cases[] = {
        {L"v6482", InstallMode::SameVersion, 0, L""},
        {L"v6483", InstallMode::NewerInstalled, 0, L"Sarvelix 6.04i"},
        {L"v6500", InstallMode::NewerInstalled, 0, L"Sarvelix 6.05"},
        {L"v6490", InstallMode::NewerInstalled, 0, L"Sarvelix 6.04j"},  // last part smaller, still newer
        {L"v6481", InstallMode::Update, 0x0006000400080001ull, L"Sarvelix 6.04g"},
        {L"v5999", InstallMode::Update, 0x0005000900090009ull, L"Sarvelix 5.99"},
        {L"nofixed", InstallMode::SameVersion, 0, L""},
        {L"nores", InstallMode::SameVersion, 0, L""},  // no version information at all
    };
    // English is chosen because the expected titles carry the English product name "Sarvelix";
    // under French the same fixture gives "Sarvelio".
    SetLanguage(kEnglish);
    for (const auto& c : cases) {
        test::RegisterInstalledProgram(Fixture(c.fixture));
        const std::wstring found = LookUpInstalledProgram();
        ASSERT_EQ(found, Fixture(c.fixture));
        // A new state per case, so no mode, version or title is left over from the previous
        // fixture.
        InstallerState state;
        state.DetectInstallModeFrom(found);
        std::wstring title = L"unset";
        EXPECT_EQ(state.GetInstallMode(&title), c.mode) << test::Narrow(c.fixture);
        EXPECT_EQ(state.updateFromVersion, c.updateFrom) << test::Narrow(c.fixture);
        EXPECT_EQ(state.installedTitle, c.title) << test::Narrow(c.fixture);
        // GetInstallMode writes the title only for these two modes; for the others the "unset"
        // marker must come back unchanged.
        const bool titled = c.mode == InstallMode::Update || c.mode == InstallMode::NewerInstalled;
        EXPECT_EQ(title, titled ? std::wstring(c.title) : L"unset");
    }
}

// An empty result from LookUpInstalledProgram means no usable installation: nothing registered, a
// registered path that no longer exists, or a value that is not a string, and an empty path gives
// FreshInstall.
TEST(InstallModeDetection, RegisteredFileMissingOrNothingRegisteredIsFresh) {
    test::ProductRegistrySandbox sandbox;
    InstallerState state;
    EXPECT_EQ(LookUpInstalledProgram(), L"");
    test::RegisterInstalledProgram(test::TestFolder() + L"\\gone\\Sarvelio.exe");
    EXPECT_EQ(LookUpInstalledProgram(), L"");
    state.DetectInstallModeFrom(LookUpInstalledProgram());
    EXPECT_EQ(state.installMode, InstallMode::FreshInstall);
    // A value of another type is not a path.
    test::SetDword(HKEY_LOCAL_MACHINE, L"Software\\Kavrenco", L"Sarvelio 6 Path", 1);
    EXPECT_EQ(LookUpInstalledProgram(), L"");
}

TEST(InstallModeDetection, StartUpStepUsesTheRegisteredProgramOnce) {
    test::ProductRegistrySandbox sandbox;
    test::RegisterInstalledProgram(Fixture(L"v6481"));
    // French is set so that the title is expected with the French product name.
    SetLanguage(kFrench);
    InstallerState state;
    state.DetectInstallMode();
    EXPECT_EQ(state.installMode, InstallMode::Update);
    EXPECT_EQ(state.updateFromVersion, 0x0006000400080001ull);
    EXPECT_EQ(state.installedTitle, L"Sarvelio 6.04g");
    // The lookup is made once per process.
    test::RegisterInstalledProgram(Fixture(L"v6500"));
    EXPECT_EQ(FindInstalledProgram(), Fixture(L"v6481"));
}

// A stored index is used only when it names a language the installer is translated into; every
// other index, such as 6, 15, 20 or 99, leaves the user language English.
TEST(LanguageSettlement, StoredLanguageFromThePreviousInstallation) {
    // The user language here is English (LC_ALL=C.UTF-8).
    struct Case {
        DWORD type;
        DWORD stored;
        LanguageIndex expected;
    };
    const Case cases[] = {
        {REG_DWORD, 2, kGerman},      {REG_DWORD, 0, kFrench},    {REG_DWORD, 6, kEnglish},  // Danish: ignored
        {REG_DWORD, 15, kEnglish},    // Polish: a product language the installer is not translated into
        {REG_DWORD, 99, kEnglish},    {REG_BINARY, 11, kItalian}, // the type is not looked at
        {REG_DWORD, 20, kEnglish},
    };
    for (const auto& c : cases) {
        // A fresh sandbox for each case, so each reading sees only that case's value.
        test::ProductRegistrySandbox sandbox;
        test::SetValue(HKEY_LOCAL_MACHINE, UninstallKeyPath(), L"KvLanguage", c.type, &c.stored, sizeof c.stored);
        InstallerState state;
        state.SettleLanguage();
        EXPECT_EQ(CurrentLanguage(), c.expected) << c.stored;
    }
    // A value of other sizes: read into a zeroed 4-byte number, a shorter one is that number; a
    // longer one does not fit and is ignored.
    const struct {
        std::vector<BYTE> bytes;
        LanguageIndex expected;
    } sized[] = {
        {{2, 0}, kGerman},
        {{11}, kItalian},
        {{2, 0, 0, 0, 0, 0, 0, 0}, kEnglish},
    };
    for (const auto& c : sized) {
        test::ProductRegistrySandbox sandbox;
        test::SetValue(HKEY_LOCAL_MACHINE, UninstallKeyPath(), L"KvLanguage", REG_BINARY, c.bytes.data(),
                       static_cast<DWORD>(c.bytes.size()));
        InstallerState state;
        state.SettleLanguage();
        EXPECT_EQ(CurrentLanguage(), c.expected) << c.bytes.size() << " bytes";
    }
}

// Asks the shell for a folder by its CSIDL; a failed call marks the running test failed and yields
// an empty path.
std::wstring ShellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    EXPECT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)));
    return path;
}

// A default folder is the shell folder followed by "Kavrenco" and the product name of the language
// current at the call: "Sarvelix 6" in English, "Sarvelio 6" in French.
TEST(DefaultFolders, ProgramFilesAndStartMenuInTheLanguageOfTheMoment) {
    SetLanguage(kEnglish);
    InstallerState english;
    english.ApplyDefaultFolders();
    EXPECT_EQ(english.installFolder, ShellFolder(CSIDL_PROGRAM_FILES) + L"\\Kavrenco\\Sarvelix 6");
    // On a 64-bit system the shipped 32-bit build proposes "Program Files (x86)".
    EXPECT_EQ(english.installFolder, std::wstring(test::kProgramFilesOfThisBuild) + L"\\Kavrenco\\Sarvelix 6");
    EXPECT_EQ(english.startMenuFolder, ShellFolder(CSIDL_COMMON_PROGRAMS) + L"\\Kavrenco\\Sarvelix 6");

    SetLanguage(kFrench);
    InstallerState french;
    french.ApplyDefaultFolders();
    EXPECT_EQ(french.installFolder, ShellFolder(CSIDL_PROGRAM_FILES) + L"\\Kavrenco\\Sarvelio 6");

    // Folders set beforehand, as ReadPreviousLog would set them, are not replaced by the defaults.
    InstallerState fromLog;
    fromLog.installFolder = L"D:\\Apps\\Sarvelio";
    fromLog.startMenuFolder = L"C:\\Menu";
    fromLog.ApplyDefaultFolders();
    EXPECT_EQ(fromLog.installFolder, L"D:\\Apps\\Sarvelio");
    EXPECT_EQ(fromLog.startMenuFolder, L"C:\\Menu");

    fromLog.ApplyDefaultOptions();
    EXPECT_TRUE(fromLog.createMenuShortcut);
    EXPECT_TRUE(fromLog.createDesktopShortcut);
    EXPECT_FALSE(fromLog.customInstallation);
}

// FindPreviousLog tries the log beside the uninstaller named by UninstallString first, then the
// log in the registered program's folder, and answers empty when neither exists.
TEST(PreviousLog, CandidatesInOrder) {
    test::ProductRegistrySandbox sandbox;
    test::TempFolder uninstallFolder;
    test::TempFolder programFolder;
    const std::wstring uninstaller = uninstallFolder.File(L"Uninstall.exe");
    const std::wstring logA = uninstallFolder.File(L"Uninstall.ulog");
    const std::wstring program = programFolder.File(L"Sarvelio.exe");
    const std::wstring logC = programFolder.File(L"Uninstall.ulog");
    const std::wstring logB = test::TestFolder() + L"\\Uninstall.ulog";
    // Removes a log possibly left beside the test program by an earlier run, so that it cannot
    // decide the first results.
    std::filesystem::remove(std::filesystem::path(logB));
    test::SetString(HKEY_LOCAL_MACHINE, UninstallKeyPath(), L"UninstallString", uninstaller);
    test::RegisterInstalledProgram(program);

    InstallerState state;
    EXPECT_EQ(state.FindPreviousLog(), logA);
    std::filesystem::remove(std::filesystem::path(logA));
    EXPECT_EQ(state.FindPreviousLog(), logC);
    {
        // A log beside the installer (here: beside this test program) is anyone's: never taken,
        // neither before the program's folder nor as the last resort.
        std::filesystem::copy_file(std::filesystem::path(logC), std::filesystem::path(logB));
        EXPECT_EQ(state.FindPreviousLog(), logC);
        std::filesystem::remove(std::filesystem::path(logC));
        EXPECT_EQ(state.FindPreviousLog(), L"");
        std::filesystem::remove(std::filesystem::path(logB));
        // Creates the program folder's log again, so that the loop below starts with both
        // candidates present.
        programFolder.File(L"Uninstall.ulog");
    }
    // The UninstallString as this version writes it, in quotes, and as earlier ones did, bare.
    for (const std::wstring& value : {L"\"" + uninstaller + L"\"", uninstaller}) {
        test::SetString(HKEY_LOCAL_MACHINE, UninstallKeyPath(), L"UninstallString", value);
        uninstallFolder.File(L"Uninstall.ulog");
        EXPECT_EQ(state.FindPreviousLog(), logA) << test::Narrow(value);
        std::filesystem::remove(std::filesystem::path(logA));
        EXPECT_EQ(state.FindPreviousLog(), logC) << test::Narrow(value);
    }
    std::filesystem::remove(std::filesystem::path(logC));
    EXPECT_EQ(state.FindPreviousLog(), L"");
}

// Quotes are removed only when the text both starts and ends with one, so a lone quote character
// is returned as it stands.
TEST(PreviousLog, UnquotedPathTakesOffOnlyOnePairOfSurroundingQuotes) {
    EXPECT_EQ(UnquotedPath(L"\"C:\\P Q\\Uninstall.exe\""), L"C:\\P Q\\Uninstall.exe");
    EXPECT_EQ(UnquotedPath(L"C:\\P Q\\Uninstall.exe"), L"C:\\P Q\\Uninstall.exe");
    EXPECT_EQ(UnquotedPath(L"\"C:\\P\\Uninstall.exe"), L"\"C:\\P\\Uninstall.exe");  // unbalanced: as it stands
    EXPECT_EQ(UnquotedPath(L"\"\""), L"");
    EXPECT_EQ(UnquotedPath(L"\""), L"\"");
}

// Writes a real log whose header names existing install and menu folders, with the uninstaller's
// folder registered so that FindPreviousLog finds it.
TEST(PreviousLog, ReinstallationAndUpdateTakeTheFoldersOfThePreviousLog) {
    test::ProductRegistrySandbox sandbox;
    test::TempFolder previous;
    const std::wstring installFolder = previous.path() + L"\\Apps\\Sarvelio";
    const std::wstring menuFolder = previous.path() + L"\\Menu\\Sarvelio";
    std::filesystem::create_directories(std::filesystem::path(installFolder));
    std::filesystem::create_directories(std::filesystem::path(menuFolder));
    const std::string file = FormatUlogFile(
        UlogHeader{L"Sarvelio 6.04g", L"", installFolder, menuFolder, L"Sarvelio 6"}, LogEntryList{});
    previous.File(L"Uninstall.ulog", file);
    test::SetString(HKEY_LOCAL_MACHINE, UninstallKeyPath(), L"UninstallString", previous.path() + L"\\Uninstall.exe");

    SetLanguage(kEnglish);
    InstallerState defaults;
    defaults.ApplyDefaultFolders();
    struct Case {
        InstallMode mode;
        bool fromLog;
    };
    const Case cases[] = {{InstallMode::SameVersion, true},
                          {InstallMode::Update, true},
                          {InstallMode::NewerInstalled, false},  // never reads its log
                          {InstallMode::FreshInstall, false}};
    // Only SameVersion and Update take their folders from the log; the other modes end with the
    // same folders as a state given only defaults.
    for (const auto& c : cases) {
        InstallerState state;
        state.installMode = c.mode;
        state.ReadPreviousLog();
        state.ApplyDefaultFolders();
        EXPECT_EQ(state.installFolder, c.fromLog ? installFolder : defaults.installFolder) << static_cast<int>(c.mode);
        EXPECT_EQ(state.startMenuFolder, c.fromLog ? menuFolder : defaults.startMenuFolder) << static_cast<int>(c.mode);
    }

    // A log whose installation folder no longer exists: the default installation folder.
    std::filesystem::remove_all(std::filesystem::path(installFolder));
    InstallerState state;
    state.installMode = InstallMode::Update;
    state.ReadPreviousLog();
    state.ApplyDefaultFolders();
    EXPECT_EQ(state.installFolder, defaults.installFolder);
    // Each folder is judged by itself: the menu folder still exists and is still taken from the
    // log.
    EXPECT_EQ(state.startMenuFolder, menuFolder);
}

TEST(ErrorText, SystemTextWithFallbacks) {
    // The system message is returned without the line break that ends it.
    const std::wstring busy = InstallerState::ErrorCodeText(ERROR_BUSY);
    EXPECT_FALSE(busy.empty());
    EXPECT_NE(busy.back(), L'\n');
    EXPECT_NE(busy.back(), L'\r');
    // A code without text gets the text of E_FAIL.
    EXPECT_EQ(InstallerState::ErrorCodeText(0x2BADF00D), InstallerState::ErrorCodeText(E_FAIL));
}

}  // namespace
}  // namespace sv
