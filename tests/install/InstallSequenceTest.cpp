// Installation runs driven through the install sequence on a window with the install page's
// controls, with payloads built by the test, under Wine.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../app/TestSupport.h"
#include "InstallTestSupport.h"
#include "app/Localisation.h"
#include "install/InstallLog.h"
#include "install/InstallSequence.h"
#include "resource.h"
#include "payload/CompressCategory.h"
#include "payload/PayloadBuilder.h"

namespace sv {
namespace {

namespace fs = std::filesystem;
using test::PageWindow;
using test::ReadFileBytes;
using test::ShellFolder;

// Fixture for whole install runs: SetUp points the install and start menu folders into a sandbox,
// each test builds a payload with DemoPayload and drives it through Run, then reads back files,
// registry values and the page's controls.
class InstallRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The checks read the log text and the progress position from these controls, so a failed
        // window creation stops the test here rather than producing misleading mismatches later.
        ASSERT_NE(GetDlgItem(page_.get(), IDC_INSTALL_LOG), nullptr);
        ASSERT_NE(GetDlgItem(page_.get(), IDC_PROGRESS), nullptr);
        // The run writes to shared machine locations outside the sandbox (common application data,
        // the common desktop, the product's registry key), so leftovers from an earlier test are
        // removed first and again in TearDown.
        Clean();
        // The expected log and status texts in these tests are the English ones.
        SetLanguage(kEnglish);
        root_ = fs::path(sandbox_.path());
        // Both folders contain spaces, which exercises the quoting of the registration command
        // line and of UninstallString.
        state_.installFolder = (root_ / "Program Files" / "Kavrenco" / "Sarvelix 6").wstring();
        state_.startMenuFolder = (root_ / "Menu" / "Kavrenco" / "Sarvelix 6").wstring();
        state_.createMenuShortcut = true;
        state_.createDesktopShortcut = false;
        // The probe's bytes become the installed main program, so the registration run executes
        // the probe, which leaves registration.txt in the install folder for the tests to read.
        probe_ = ReadFileBytes(fs::path(test::TestFolder()) / "registration_probe.exe");
        ASSERT_FALSE(probe_.empty());
        // Cleared so a value set by RegistrationExitingZeroFailsItsLineOnly does not carry into
        // later tests in the same process.
        SetEnvironmentVariableW(L"SV_PROBE_EXIT", nullptr);
    }
    void TearDown() override { Clean(); }

    static void Clean() {
        std::error_code ignored;
        fs::remove_all(fs::path(ShellFolder(CSIDL_COMMON_APPDATA)) / "Kavrenco" / "SvTest", ignored);
        fs::remove_all(fs::path(ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY)) / "Sarvelix Examples", ignored);
        fs::remove(fs::path(ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY)) / "Sarvelix 6.04h.lnk", ignored);
        test::ProductRegistrySandbox::Clean();
    }

    // One entry per destination placeholder: the install folder, a subfolder of it, common
    // application data, the sample folder and the temporary folder; the tests expect these under
    // the install folder, CSIDL_COMMON_APPDATA and "Sarvelix Examples" on the common desktop.
    std::string DemoPayload() const {
        std::vector<ArchiveEntry> entries;
        entries.push_back(EntryFromBytes(L"Sarvelio.exe", L"<InstallPath>", 1, probe_));
        entries.push_back(EntryFromBytes(L"Uninstall.exe", L"<InstallPath>", 2, "uninstaller"));
        entries.push_back(EntryFromBytes(L"fr.dll", L"<InstallPath>\\Lang", 0, "french texts"));
        entries.push_back(EntryFromBytes(L"Settings.dat", L"<CommonData>\\Kavrenco\\SvTest", 3, "shared"));
        entries.push_back(EntryFromBytes(L"Sample1.sv", L"<SamplePath>", 4, "sample"));
        entries.push_back(EntryFromBytes(L"setup.tmp", L"<Temporary>", 5, "temporary"));
        std::ostringstream out;
        WritePayload(out, entries);
        return out.str();
    }

    // Runs on the window page unless another page is given; the main program and uninstaller paths
    // are captured even when DoInstall fails, and the payload stream lives only for this call.
    bool Run(const std::string& payload, InstallPage* page = nullptr) {
        std::istringstream stream(payload);
        InstallSequence sequence(page != nullptr ? *page : page_, state_);
        sequence.SetPayloadStream(&stream);
        const bool result = sequence.DoInstall();
        mainExe_ = sequence.MainExePath();
        uninstaller_ = sequence.UninstallerPath();
        return result;
    }

    // Reads a REG_SZ value from the product's uninstall key; the buffer is zeroed, so a missing
    // value or a failed read yields an empty string. The size is in bytes, 1024 for 512 wide
    // characters.
    std::wstring Registered(const wchar_t* name) const {
        wchar_t value[512] = {};
        DWORD size = sizeof value;
        RegGetValueW(HKEY_LOCAL_MACHINE, UninstallKeyPath().c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size);
        return value;
    }

    test::TempFolder sandbox_;
    fs::path root_;
    InstallerState state_;
    PageWindow page_;
    std::string probe_;
    std::wstring mainExe_, uninstaller_;
};

TEST_F(InstallRun, FreshInstallationIntoAFolderWithSpaces) {
    ASSERT_TRUE(Run(DemoPayload()));
    const fs::path install(state_.installFolder);
    EXPECT_EQ(mainExe_, (install / "Sarvelio.exe").wstring());
    EXPECT_EQ(uninstaller_, (install / "Uninstall.exe").wstring());
    EXPECT_EQ(ReadFileBytes(install / "Lang" / "fr.dll"), "french texts");
    EXPECT_EQ(ReadFileBytes(fs::path(ShellFolder(CSIDL_COMMON_APPDATA)) / "Kavrenco" / "SvTest" / "Settings.dat"), "shared");
    EXPECT_EQ(ReadFileBytes(fs::path(ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY)) / "Sarvelix Examples" / "Sample1.sv"), "sample");
    EXPECT_NE(GetFileAttributesW(mainExe_.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_NE(GetFileAttributesW(uninstaller_.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_FALSE(fs::exists(fs::path(state_.tempFolder)));  // temporary file and folder swept

    // The registration run: quoted path, no update part, the program's folder as current folder.
    std::istringstream registration(ReadFileBytes(install / "registration.txt"));
    std::string commandLine, directory;
    std::getline(registration, commandLine);
    std::getline(registration, directory);
    EXPECT_EQ(commandLine, "\"" + test::Narrow(mainExe_) + "\" /Register /Background");
    EXPECT_EQ(directory, test::Narrow(state_.installFolder));

    EXPECT_EQ(Registered(L"DisplayName"), L"Sarvelix 6.04h");
    EXPECT_EQ(Registered(L"UninstallString"), L"\"" + uninstaller_ + L"\"");  // quoted, as the program list expects
    EXPECT_EQ(Registered(L"DisplayIcon"), mainExe_ + L",0");
    EXPECT_EQ(Registered(L"DisplayVersion"), L"6.4.8.2");
    EXPECT_EQ(Registered(L"Publisher"), L"Kavrenco");
    // Preset to 99 so the check passes only if the read actually stores 1.
    DWORD language = 99, size = sizeof language;
    RegGetValueW(HKEY_LOCAL_MACHINE, UninstallKeyPath().c_str(), L"KvLanguage", RRF_RT_REG_DWORD, nullptr, &language,
                 &size);
    EXPECT_EQ(language, 1u);

    const fs::path menu(state_.startMenuFolder);
    EXPECT_TRUE(fs::exists(menu / "Sarvelix 6.04h.lnk"));
    EXPECT_TRUE(fs::exists(menu / "Uninstall Sarvelix.lnk"));
    const std::string log = ReadFileBytes(install / "Uninstall.ulog");
    ASSERT_GE(log.size(), 2u);
    // FF FE is the UTF-16 little-endian byte order mark, so the uninstall log starts as UTF-16
    // text.
    EXPECT_EQ(log.substr(0, 2), "\xFF\xFE");

    const std::wstring text = page_.Text(IDC_INSTALL_LOG);
    // This is the log's first run, so the separator opens the text with no line break before it;
    // in FailedExtractionRollsEverythingBack a later run's separator follows "\r\n".
    EXPECT_EQ(text.find(L"-----"), 0u);  // the run's separator line
    const std::wstring expectedLines[] = {
        L"\r\nPreparing Installation...OK\r\n",
        L"Copying File  \"" + mainExe_ + L"\"...OK\r\n",
        L"Shortcuts Creation...OK\r\n",
        L"Registry Data Writing...OK\r\n",
        L"Installation Data Writing...OK\r\n",
    };
    // Each line is searched anywhere in the text, so the order of the steps is not checked here.
    for (const std::wstring& line : expectedLines)
        EXPECT_NE(text.find(line), std::wstring::npos) << test::Narrow(line);
    EXPECT_NE(text.find(L"\\setup.tmp...OK\r\n"), std::wstring::npos);  // shown, though not journalled
    EXPECT_EQ(page_.Text(IDC_INSTRUCTION), L"Click on 'Next' to continue.");
    // The page window is a popup that is never shown, so IsWindowVisible is false for its
    // children; the WS_VISIBLE style bit that ShowProgressBar sets is accepted instead.
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(page_.get(), IDC_PROGRESS)) ||
                (GetWindowLongW(GetDlgItem(page_.get(), IDC_PROGRESS), GWL_STYLE) & WS_VISIBLE) != 0);
    // The bar's range is 0 to 100, so 100 means the run reached its end.
    EXPECT_EQ(SendDlgItemMessageW(page_.get(), IDC_PROGRESS, PBM_GETPOS, 0, 0), 100);
}

// The run reaches its page only through the page's interface: a page that records the calls sees
// the separator first, the progress bar shown before it moves and ending at 100, every copied
// file's line in the status as a path (shortened to fit), and the closing instruction last.
TEST_F(InstallRun, TheRunWritesItsPageThroughThePageInterface) {
    test::RecordingPage page;
    ASSERT_TRUE(Run(DemoPayload(), &page));
    const std::vector<std::wstring>& calls = page.calls;
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), L"heading: ");
    EXPECT_EQ(calls.back(), L"status: Click on 'Next' to continue.");

    const auto shown = std::find(calls.begin(), calls.end(), L"progress shown");
    ASSERT_NE(shown, calls.end());
    int last = 0;
    std::size_t moves = 0;
    for (auto call = calls.begin(); call != calls.end(); ++call) {
        // rfind at position 0 is a prefix test, so only progress calls are counted.
        if (call->rfind(L"progress: ", 0) != 0) continue;
        EXPECT_GT(call, shown) << "the bar moves only once shown";
        // "progress: " is 10 characters, so substr(10) leaves the number, e.g. "progress: 40"
        // gives 40.
        const int percent = std::stoi(call->substr(10));
        EXPECT_GE(percent, last);
        last = percent;
        ++moves;
    }
    EXPECT_GT(moves, 0u);
    EXPECT_EQ(last, 100);

    const std::wstring copying = L"Copying File  \"" + mainExe_ + L"\"...";
    EXPECT_NE(std::find(calls.begin(), calls.end(), L"path: " + copying), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), L"log: " + copying), calls.end());
    for (const std::wstring& call : calls)
        EXPECT_NE(call.rfind(L"status: Copying File", 0), 0u) << "a file's line goes through the path call";
    EXPECT_TRUE(page_.Text(IDC_INSTALL_LOG).empty());  // the window page saw nothing of this run
}

TEST_F(InstallRun, UpdatePassesTheOldVersionAndSkipsSamples) {
    state_.installMode = InstallMode::Update;
    // The version is expected on the command line as 16 hexadecimal digits after " /update=".
    state_.updateFromVersion = 0x0006000400070001ull;
    state_.createMenuShortcut = false;
    ASSERT_TRUE(Run(DemoPayload()));
    std::string commandLine;
    std::istringstream registration(ReadFileBytes(fs::path(state_.installFolder) / "registration.txt"));
    std::getline(registration, commandLine);
    // 25 characters is " /update=" (9) plus the 16 digits, so the check covers the whole tail of
    // the command line.
    EXPECT_EQ(commandLine.substr(commandLine.size() - 25), " /update=0006000400070001");
    // In update mode the sample entry is not written.
    EXPECT_FALSE(fs::exists(fs::path(ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY)) / "Sarvelix Examples" / "Sample1.sv"));
    EXPECT_EQ(page_.Text(IDC_INSTALL_LOG).find(L"Shortcuts Creation"), std::wstring::npos);  // no shortcut asked for
}

TEST_F(InstallRun, RegistrationExitingZeroFailsItsLineOnly) {
    // With an exit code of 0 only the registration step reports Failed; the run still succeeds,
    // the later step still reports OK and the uninstall key is still written.
    SetEnvironmentVariableW(L"SV_PROBE_EXIT", L"0");
    EXPECT_TRUE(Run(DemoPayload()));
    const std::wstring text = page_.Text(IDC_INSTALL_LOG);
    EXPECT_NE(text.find(L"Registry Data Writing...Failed\r\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"Installation Data Writing...OK\r\n"), std::wstring::npos);
    EXPECT_EQ(Registered(L"DisplayName"), L"Sarvelix 6.04h");
}

TEST_F(InstallRun, FailedExtractionRollsEverythingBack) {
    // The language folder cannot be created: a file stands where it should go.
    fs::create_directories(fs::path(state_.installFolder));
    std::ofstream(fs::path(state_.installFolder) / "Lang") << "in the way";
    const bool installed = Run(DemoPayload());
    EXPECT_FALSE(installed);
    // The two files placed directly in the install folder are gone, while the obstructing file,
    // which the run did not create, is kept.
    EXPECT_FALSE(fs::exists(fs::path(state_.installFolder) / "Sarvelio.exe"));
    EXPECT_FALSE(fs::exists(fs::path(state_.installFolder) / "Uninstall.exe"));
    EXPECT_EQ(ReadFileBytes(fs::path(state_.installFolder) / "Lang"), "in the way");
    EXPECT_FALSE(fs::exists(fs::path(state_.tempFolder)));
    const std::wstring text = page_.Text(IDC_INSTALL_LOG);
    EXPECT_NE(text.find(L"...Failed\r\n"), std::wstring::npos);
    EXPECT_EQ(text.find(L"Registry Data Writing"), std::wstring::npos);  // nothing after the extraction
    const std::wstring status = page_.Text(IDC_INSTRUCTION);
    // Only the prefix of the failure text is checked, not the code inside it.
    EXPECT_EQ(status.rfind(L"Installation failed (Error Code ", 0), 0u) << test::Narrow(status);
    HKEY key = nullptr;
    // The uninstall key must not exist after a rolled-back run.
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, UninstallKeyPath().c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);

    // A second run after the obstacle is gone installs everything, after a new separator line.
    fs::remove(fs::path(state_.installFolder) / "Lang");
    EXPECT_TRUE(Run(DemoPayload()));
    EXPECT_TRUE(fs::exists(fs::path(state_.installFolder) / "Sarvelio.exe"));
    const std::wstring second = page_.Text(IDC_INSTALL_LOG);
    // Searching from two characters before the first run's end lets a "\r\n" ending that text
    // count as the break before the new separator, and rules out a match inside the first run's
    // output.
    EXPECT_NE(second.find(L"\r\n-----", text.size() - 2), std::wstring::npos);
}

TEST_F(InstallRun, DamagedPayloadIsRefusedBeforeAnythingIsWritten) {
    std::string payload = DemoPayload();
    // XORing the middle byte with 0x5A damages the payload without changing its size.
    payload[payload.size() / 2] = static_cast<char>(payload[payload.size() / 2] ^ 0x5A);
    EXPECT_FALSE(Run(payload));
    // The damage is detected before extraction: not even the install folder is created.
    EXPECT_FALSE(fs::exists(fs::path(state_.installFolder)));
    EXPECT_EQ(page_.Text(IDC_INSTRUCTION), L"Installation failed (Error Code 4).");
    EXPECT_NE(page_.Text(IDC_INSTALL_LOG).find(L"Preparing Installation...Failed\r\n"), std::wstring::npos);
}

TEST(FailureCodes, TextByCategory) {
    // System errors give "1:" and eight upper-case hexadecimal digits, generic ones "2:" the same
    // way (13 is 0000000D); the compression and iostream categories give only a number, 3 and 7.
    EXPECT_EQ(FailureCodeText(std::error_code(5, std::system_category())), L"1:00000005");
    EXPECT_EQ(FailureCodeText(std::error_code(13, std::generic_category())), L"2:0000000D");
    EXPECT_EQ(FailureCodeText(make_error_code(compress_errc::invalid_checksum)), L"3");
    EXPECT_EQ(FailureCodeText(std::make_error_code(std::io_errc::stream)), L"7");
}

TEST(PathQuoting, OnlyPathsWithSpaces) {
    EXPECT_EQ(QuotedPath(L"C:\\a b\\c.exe"), L"\"C:\\a b\\c.exe\"");
    EXPECT_EQ(QuotedPath(L"C:\\ab\\c.exe"), L"C:\\ab\\c.exe");
}

// PathQuoteSpacesW leaves paths of 257 characters and more as they are; a command line holding
// such a path unquoted would run "C:\a" with the rest as arguments.
TEST(PathQuoting, LongPathsWithSpacesAreQuotedToo) {
    // Lengths around the 260-character MAX_PATH limit, which includes the terminator.
    for (const std::size_t length : {256u, 257u, 258u, 259u}) {
        std::wstring path = L"C:\\a b\\";
        // The prefix "C:\a b\" is 7 characters and ".exe" 4, so for 256 the filler is 245 x's.
        path += std::wstring(length - path.size() - 4, L'x') + L".exe";
        ASSERT_EQ(path.size(), length);
        EXPECT_EQ(QuotedPath(path), L"\"" + path + L"\"") << length;
    }
    // Longer ones are cut as a 260-character buffer holds them, then quoted.
    const std::wstring longer = L"C:\\a b\\" + std::wstring(300, L'x');
    // The 307-character path is cut to 259 characters, leaving room for the terminator in a
    // 260-character buffer.
    EXPECT_EQ(QuotedPath(longer), L"\"" + longer.substr(0, 259) + L"\"");
}

}  // namespace
}  // namespace sv
