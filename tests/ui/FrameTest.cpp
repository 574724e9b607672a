// The wizard frame under Xvfb: page order, buttons, the installation run, exit confirmation,
// layout growth and the system menu, read back from the real windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WizardHarness.h"
#include "app/Localisation.h"
#include "resource.h"

namespace sv::test {
namespace {

using ui::CInstallDlg;

// Every test starts from a fresh InstallerState, and boxes lists the message-box requests the test
// then checks.
class Frame : public ::testing::Test {
protected:
    // SetUp runs before each test, so a state changed by one test cannot reach the next.
    void SetUp() override { MakeFresh(state); }
    InstallerState state;
    MessageBoxRecorder boxes;
};

// In a quick installation, Next on the mode page jumps to the install page (4) and Back returns to
// the mode page (1); the path and shortcut pages never appear, and their data exchange never runs.
TEST_F(Frame, QuickInstallationSkipsFolderAndShortcutPagesAndTheirDataExchange) {
    std::vector<int> visited;
    CInstallDlg frame(state);
    // The folder is captured before the run, to show afterwards that the state was never
    // overwritten with the stale text.
    const std::wstring startFolder = state.installFolder;
    RunWizard(frame, [&](CInstallDlg& f) {
        // Stale texts in the skipped pages: a saving exchange would copy them into the state,
        // a loading exchange would replace them.
        SetWindowTextW(f.Page(ui::kPathPage).Item(IDC_FOLDER_EDIT), L"X:\\stale");
        SendMessageW(f.Page(ui::kShortcutPage).Item(IDC_MENU_CHECK), BM_SETCHECK, BST_UNCHECKED, 0);
        visited.push_back(f.CurrentPage());
        // The clicks give the pages start 0, then 1, 4, 1 and 4.
        for (const int button : {IDOK, IDOK, IDC_BACK, IDOK}) {
            Click(f, button);
            visited.push_back(f.CurrentPage());
            EXPECT_FALSE(IsWindowVisible(f.Page(ui::kPathPage).Hwnd()));
            EXPECT_FALSE(IsWindowVisible(f.Page(ui::kShortcutPage).Hwnd()));
        }
        // The edit box still holds the stale text, so no loading exchange replaced it either.
        EXPECT_EQ(Text(f.Page(ui::kPathPage), IDC_FOLDER_EDIT), L"X:\\stale");
    });
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 4, 1, 4}));
    EXPECT_EQ(state.installFolder, startFolder);
    EXPECT_TRUE(state.createMenuShortcut);
}

// In an advanced installation, three clicks on Next go 2, 3, 4 and three on Back return 3, 2, 1;
// choosing quick again makes Next jump straight from 1 to 4.
TEST_F(Frame, AdvancedInstallationShowsEveryPageAndQuickSkipsAgain) {
    std::vector<int> visited;
    CInstallDlg frame(state);
    RunWizard(frame, [&](CInstallDlg& f) {
        // The first Next leaves the start page for the mode page, where the choice is made.
        Click(f, IDOK);
        Click(f.Page(ui::kModePage), IDC_ADVANCED_INSTALL);
        for (const int button : {IDOK, IDOK, IDOK, IDC_BACK, IDC_BACK, IDC_BACK}) {
            Click(f, button);
            visited.push_back(f.CurrentPage());
        }
        EXPECT_TRUE(state.customInstallation);
        Click(f.Page(ui::kModePage), IDC_QUICK_INSTALL);
        Click(f, IDOK);
        visited.push_back(f.CurrentPage());
        EXPECT_FALSE(state.customInstallation);
    });
    EXPECT_EQ(visited, (std::vector<int>{2, 3, 4, 3, 2, 1, 4}));
}

// What the three buttons show, read from the windows.
struct Buttons {
    bool back;
    bool next;
    std::wstring nextText;
    bool exit;
    std::wstring exitText;
    // Zero when DM_GETDEFID reports no default button.
    int defaultId;
};

// When there is a default button, DM_GETDEFID answers its id in the low word and DC_HASDEFID in
// the high word; any other answer reads as 0.
Buttons Read(CInstallDlg& f) {
    const LRESULT defId = SendMessageW(f.Hwnd(), DM_GETDEFID, 0, 0);
    return {Enabled(f, IDC_BACK), Enabled(f, IDOK),  Text(f, IDOK),
            Enabled(f, IDCANCEL), Text(f, IDCANCEL), HIWORD(defId) == DC_HASDEFID ? LOWORD(defId) : 0};
}

// where is passed to SCOPED_TRACE, so a failure names the step it happened at.
void ExpectButtons(CInstallDlg& f, const Buttons& want, const char* where) {
    SCOPED_TRACE(where);
    const Buttons got = Read(f);
    EXPECT_EQ(got.back, want.back);
    EXPECT_EQ(got.next, want.next);
    EXPECT_EQ(got.nextText, want.nextText);
    EXPECT_EQ(got.exit, want.exit);
    EXPECT_EQ(got.exitText, want.exitText);
    EXPECT_EQ(got.defaultId, want.defaultId);
    // The default button carries the default style. (Where the focus goes is checked with real
    // keys, which first give the frame the keyboard focus: KeyboardTest.)
    if (want.defaultId != 0) {
        // The DLGC_DEFPUSHBUTTON bit shows that the button itself has the default push-button
        // style, beyond DM_GETDEFID merely naming it.
        EXPECT_EQ(SendMessageW(f.Item(want.defaultId), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, DLGC_DEFPUSHBUTTON);
    }
}

// In a custom installation every page is visited. The first run fails and the second succeeds.
// During a run, Back, Next and Cancel are all disabled. After a failure, Install can be tried
// again. After a success, Back is disabled, Next returns and Cancel becomes Exit. On the end page,
// Exit is the default.
TEST_F(Frame, ButtonsFollowThePageAndTheOutcomeOfEachRun) {
    state.customInstallation = true;
    std::vector<bool> outcomes = {false, true};
    int runs = 0;
    // This is set after the frame is built, because the run callback needs a frame that is only
    // made together with it.
    CInstallDlg* running = nullptr;
    const auto run = [&](ui::CDlgInstall& page) {
        ExpectButtons(*running, {false, false, L"Install", false, L"Cancel", IDOK}, "during a run");
        // Commands that reach the frame during the run are ignored.
        SendMessageW(running->Hwnd(), WM_COMMAND, IDCANCEL, 0);
        SendMessageW(running->Hwnd(), WM_COMMAND, IDOK, 0);
        page.AppendLog(L"run " + std::to_wstring(runs) + L"\r\n");
        // The post-increment both picks this run's outcome and counts it: run 0 fails and run 1
        // succeeds.
        return outcomes[static_cast<std::size_t>(runs++)];
    };
    CInstallDlg frame(state, run);
    running = &frame;
    const INT_PTR result = RunWizard(frame, [&](CInstallDlg& f) {
        // The two spaces are part of the button's text.
        const std::wstring next = L"Next  >";
        ExpectButtons(f, {false, true, next, true, L"Cancel", IDOK}, "start page");
        EXPECT_EQ(Text(f, IDC_BACK), L"<  Back");
        // In custom mode the mode, path and shortcut pages each show both Back and Next.
        for (const char* page : {"mode page", "path page", "shortcut page"}) {
            Click(f, IDOK);
            ExpectButtons(f, {true, true, next, true, L"Cancel", IDOK}, page);
        }
        Click(f, IDOK);
        ExpectButtons(f, {true, true, L"Install", true, L"Cancel", IDOK}, "install page before a run");
        Click(f, IDOK);
        EXPECT_FALSE(state.installSucceeded);
        ExpectButtons(f, {true, true, L"Install", true, L"Cancel", IDOK}, "install page after a failed run");
        Click(f, IDOK);
        EXPECT_TRUE(state.installSucceeded);
        ExpectButtons(f, {false, true, next, true, L"Exit", IDOK}, "install page after success");
        // The log is taken before leaving the page, so that after coming back from the end page it
        // can be compared.
        const std::wstring log = f.InstallPage().LogText();
        Click(f, IDOK);
        EXPECT_EQ(f.CurrentPage(), ui::kEndPage);
        ExpectButtons(f, {true, false, next, true, L"Exit", IDCANCEL}, "end page");
        Click(f, IDC_BACK);
        EXPECT_EQ(f.CurrentPage(), ui::kInstallPage);
        EXPECT_EQ(f.InstallPage().LogText(), log) << "the install page comes back unchanged";
        ExpectButtons(f, {false, true, next, true, L"Exit", IDOK}, "install page again after success");
        // Next moves on to the end page, and Exit there ends the wizard.
        Click(f, IDOK);
        Click(f, IDCANCEL);
    });
    EXPECT_EQ(runs, 2) << "a successful installation never runs again";
    EXPECT_TRUE(boxes.Boxes().empty()) << "no confirmation once installed";
    // Leaving after a successful installation ends the dialog with 1; the tests that leave before
    // one end with 2.
    EXPECT_EQ(result, 1);
}

// The system's ShutdownBlockReasonQuery, where it has one (Wine does not implement it).
using BlockReasonQuery = BOOL(WINAPI*)(HWND, LPWSTR, DWORD*);
// The function is looked up at run time, so the test still runs where user32 lacks it; the answer
// is then null.
BlockReasonQuery ShutdownBlockReasonQueryFunction() {
    return reinterpret_cast<BlockReasonQuery>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "ShutdownBlockReasonQuery")));
}

// While a run changes the machine the frame refuses the end of the session and names the run as
// the reason that blocks a shutdown; before and after the run it lets the session end. Wine keeps
// no shutdown block reasons (it has no ShutdownBlockReasonQuery): the reason is compared only where
// the system gives it back; the refusal is checked everywhere.
TEST_F(Frame, RefusesTheEndOfTheSessionOnlyWhileTheRunChangesTheMachine) {
    const BlockReasonQuery query = ShutdownBlockReasonQueryFunction();
    // It starts at -1, so a run that never happened cannot be mistaken for a refusal, which is 0.
    LRESULT duringRun = -1;
    std::wstring reason;
    bool reasonRead = false;
    CInstallDlg* running = nullptr;
    const auto run = [&](ui::CDlgInstall&) {
        // The query is sent from inside the run callback, that is, while the run is still going
        // on.
        duringRun = SendMessageW(running->Hwnd(), WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP);
        wchar_t buffer[256] = {};
        DWORD length = 256;
        // reasonRead stays false where the function is missing or fails, and then the reason is
        // not compared.
        reasonRead = query != nullptr && query(running->Hwnd(), buffer, &length) != FALSE;
        // The buffer was zeroed, so reason is empty when nothing was written into it.
        reason = buffer;
        return true;
    };
    CInstallDlg frame(state, run);
    running = &frame;
    LRESULT before = 0, after = 0;
    RunWizard(frame, [&](CInstallDlg& f) {
        before = SendMessageW(f.Hwnd(), WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP);
        Click(f, IDOK);
        Click(f, IDOK);  // quick installation: the install page
        Click(f, IDOK);  // Install
        after = SendMessageW(f.Hwnd(), WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP);
        wchar_t buffer[256] = {};
        DWORD length = 256;
        if (query != nullptr)
            EXPECT_FALSE(query(f.Hwnd(), buffer, &length) && buffer[0] != L'\0') << "the reason is released with the run";
        Click(f, IDOK);
        Click(f, IDCANCEL);
    });
    EXPECT_TRUE(state.installSucceeded);
    EXPECT_EQ(duringRun, 0) << "refused during the run";
    EXPECT_NE(before, 0);
    EXPECT_NE(after, 0);
    if (reasonRead) EXPECT_EQ(reason, L"'Sarvelix 6.04h' Installation.");
}

// When the frame is built without a run function, Install fails with the error text shown, the
// state stays unsucceeded, and the button still reads Install.
TEST_F(Frame, WithoutAnInstallationRunInstallReportsAFailure) {
    CInstallDlg frame(state);
    RunWizard(frame, [&](CInstallDlg& f) {
        Click(f, IDOK);
        Click(f, IDOK);
        Click(f, IDOK);
        EXPECT_FALSE(state.installSucceeded);
        EXPECT_EQ(Text(f.InstallPage(), IDC_INSTRUCTION), L"Installation failed (Error Code 7).");
        EXPECT_EQ(Text(f, IDOK), L"Install");
    });
}

// When a newer version is installed, Next and Back are disabled and Cancel is the default;
// choosing another language does not enable Next, and leaving asks nothing.
TEST_F(Frame, NewerInstalledDisablesNextAndLeavesWithoutQuestion) {
    state.installMode = InstallMode::NewerInstalled;
    state.installedTitle = L"Sarvelix 6.05";
    CInstallDlg frame(state);
    const INT_PTR result = RunWizard(frame, [&](CInstallDlg& f) {
        EXPECT_FALSE(Enabled(f, IDOK));
        EXPECT_FALSE(Enabled(f, IDC_BACK));
        // This is the answer DM_GETDEFID gives when Cancel is the default button.
        EXPECT_EQ(SendMessageW(f.Hwnd(), DM_GETDEFID, 0, 0), MAKELRESULT(IDCANCEL, DC_HASDEFID));
        // The only way left: the language list and Exit.
        ui::CDlgStart& start = f.StartPage();
        SelectListEntry(start, IDC_LANGUAGE_LIST, 2);  // German
        EXPECT_FALSE(Enabled(f, IDOK));
        Click(f, IDCANCEL);
    });
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(result, 2);
}

// Exit before the installation succeeded: whether it asks, per mode and page.
struct ExitCase {
    InstallMode mode;
    int page;
    // True when Cancel on that page must ask for confirmation before leaving.
    bool asks;
};
// PrintTo lets GoogleTest show a parameter readably, for example "mode <n> page 4 asks".
void PrintTo(const ExitCase& c, std::ostream* out) {
    *out << "mode " << static_cast<int>(c.mode) << " page " << c.page << (c.asks ? " asks" : " leaves");
}

class ExitConfirmation : public ::testing::TestWithParam<ExitCase> {};

// The recorder is given No and then Yes as answers. No keeps the wizard on its page, and the close
// box then asks again, where Yes ends the dialog with 2. Where nothing would be lost, Cancel
// leaves at once.
TEST_P(ExitConfirmation, AsksUnlessNothingWouldBeLost) {
    const ExitCase c = GetParam();
    // The test builds its own state and recorder, because a parameterised test does not use the
    // Frame fixture.
    InstallerState state;
    MakeFresh(state);
    state.installMode = c.mode;
    state.installedTitle = L"Sarvelix 6.04g";
    MessageBoxRecorder boxes({IDNO, IDYES});
    CInstallDlg frame(state);
    // The handle is kept outside the lambda, so the box's owner can be compared after the wizard
    // has closed.
    HWND frameWindow = nullptr;
    const INT_PTR result = RunWizard(frame, [&](CInstallDlg& f) {
        frameWindow = f.Hwnd();
        while (f.CurrentPage() < c.page) Click(f, IDOK);
        // A failing ASSERT only leaves the lambda, and the checks after RunWizard still run.
        ASSERT_EQ(f.CurrentPage(), c.page);
        Click(f, IDCANCEL);
        // In the cases that leave, Cancel has already ended the wizard.
        if (!c.asks) return;
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_TRUE(IsWindow(f.Hwnd())) << "No keeps the wizard open";
        EXPECT_EQ(f.CurrentPage(), c.page);
        // The close box asks the same question; Yes leaves.
        SendMessageW(f.Hwnd(), WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(result, 2);
    if (!c.asks) {
        EXPECT_TRUE(boxes.Boxes().empty());
        return;
    }
    // There are two boxes: one from Cancel, answered No, and one from the close box, answered Yes.
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    const ui::MessageBoxRequest& box = boxes.Boxes()[0];
    EXPECT_EQ(box.text, L"Installation is not complete.\r\n\r\nDo you still confirm exit Installation ?");
    EXPECT_EQ(box.type, 0x124u);
    // The caption separates its two parts with an en dash, not a hyphen.
    EXPECT_EQ(box.caption, L"Installer \u2013 Sarvelix 6.04h");
    EXPECT_EQ(box.owner, frameWindow);
}

// With the same version installed, the start page leaves without asking and the mode page asks; a
// fresh install and an update ask already on the start page; a newer installed version leaves
// without asking.
INSTANTIATE_TEST_SUITE_P(PerModeAndPage, ExitConfirmation,
                         ::testing::Values(ExitCase{InstallMode::FreshInstall, 0, true},
                                           ExitCase{InstallMode::FreshInstall, 4, true},
                                           ExitCase{InstallMode::SameVersion, 0, false},
                                           ExitCase{InstallMode::SameVersion, 1, true},
                                           ExitCase{InstallMode::Update, 0, true},
                                           ExitCase{InstallMode::NewerInstalled, 0, false}));

// Gives the child's rectangle in the parent's client coordinates: a null source maps from the
// screen, and the RECT is treated as its two corner POINTs.
RECT ClientRectOf(HWND parent, HWND child) {
    RECT rect = {};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Converts horizontal dialog units to pixels with the dialog's own font, just as the templates are
// laid out.
int DialogUnitsX(HWND dialog, int units) {
    RECT rect = {0, 0, units, 0};
    MapDialogRect(dialog, &rect);
    return rect.right;
}

// The frame widens to its widest page template. Each page then fills the area to the right of the
// banner backdrop and above the separator, and the button row and the pages' controls shift by the
// growth.
TEST_F(Frame, GrowsToItsWidestPageAndMovesTheButtonRow) {
    CInstallDlg frame(state);
    RunWizard(frame, [&](CInstallDlg& f) {
        HWND w = f.Hwnd();
        // Page templates in dialog units, in wizard order.
        const int pageWidths[] = {251, 279, 278, 278, 219, 242};
        const int pageHeights[] = {84, 82, 86, 105, 97, 56};
        const RECT backdrop = ClientRectOf(w, f.Item(IDC_BANNER_BACKDROP));
        const RECT separator = ClientRectOf(w, f.Item(IDC_SEPARATOR));
        RECT client = {};
        GetClientRect(w, &client);

        // 279 units is the largest of pageWidths.
        const int widest = DialogUnitsX(w, 279);
        EXPECT_EQ(client.right, backdrop.right + widest) << "the frame is as wide as the widest page";
        // dx is the growth in pixels: how far the client area now goes past 273 units, the width
        // that the template positions of the buttons below are measured against.
        const int dx = client.right - DialogUnitsX(w, 273);
        EXPECT_GT(dx, 0);
        for (int i = 0; i < ui::kPageCount; ++i) {
            const RECT page = ClientRectOf(w, f.Page(i).Hwnd());
            EXPECT_EQ(page.left, backdrop.right) << "page " << i;
            EXPECT_EQ(page.top, 0) << "page " << i;
            EXPECT_EQ(page.right - page.left, widest) << "page " << i;
            EXPECT_EQ(page.bottom, separator.top) << "page " << i << " fills the area above the separator";
            // Each page's template height, in pixels, must fit above the separator, so the strip
            // never has to grow taller.
            RECT tall = {0, 0, pageWidths[i], pageHeights[i]};
            MapDialogRect(w, &tall);
            EXPECT_LE(tall.bottom, separator.top) << "no page is taller than the area";
        }
        // Buttons and separator follow the growth; the strip keeps its height (no page is taller).
        EXPECT_EQ(ClientRectOf(w, f.Item(IDOK)).left, DialogUnitsX(w, 138) + dx);
        EXPECT_EQ(ClientRectOf(w, f.Item(IDC_BACK)).left, DialogUnitsX(w, 69) + dx);
        EXPECT_EQ(ClientRectOf(w, f.Item(IDCANCEL)).left, DialogUnitsX(w, 216) + dx);
        EXPECT_EQ(separator.left, DialogUnitsX(w, 1));
        EXPECT_GE(separator.right, client.right - 1) << "the separator still reaches the right edge";
        EXPECT_EQ(backdrop.bottom, separator.top);
        // A page's controls follow its own growth: the start page's situation text.
        const RECT situation = ClientRectOf(f.StartPage().Hwnd(), f.StartPage().Item(IDC_SITUATION));
        // The situation text grows by the start page's own growth: 237 units plus the widest
        // page's width, minus the start page's 251 units.
        EXPECT_EQ(situation.right - situation.left,
                  DialogUnitsX(w, 237) + widest - DialogUnitsX(w, 251));
    });
}

// The system menu has the About item, and the Maximise and Size items are gone (GetMenuState
// answers -1 for a missing item); WM_GETMINMAXINFO caps the maximised size at the window's current
// size.
TEST_F(Frame, SystemMenuOffersAboutAndNeverMaximises) {
    CInstallDlg frame(state);
    std::vector<std::wstring> about;
    RunWizard(frame, [&](CInstallDlg& f) {
        HMENU menu = GetSystemMenu(f.Hwnd(), FALSE);
        wchar_t item[128] = {};
        GetMenuStringW(menu, IDM_ABOUTBOX, item, 128, MF_BYCOMMAND);
        EXPECT_STREQ(item, L"&About 'Installer'...");
        EXPECT_EQ(GetMenuState(menu, SC_MAXIMIZE, MF_BYCOMMAND), static_cast<UINT>(-1));
        EXPECT_EQ(GetMenuState(menu, SC_SIZE, MF_BYCOMMAND), static_cast<UINT>(-1));

        MINMAXINFO info = {};
        SendMessageW(f.Hwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        RECT window = {};
        GetWindowRect(f.Hwnd(), &window);
        EXPECT_EQ(info.ptMaxSize.x, window.right - window.left);
        EXPECT_EQ(info.ptMaxSize.y, window.bottom - window.top);

        // Any command 16 to 31 opens the About box; it is read and closed from inside its loop.
        RunWhen([&] {
            // The callback answers false until an About dialog owned by the frame exists; then it
            // reads the title, product, legal and button texts and closes the box with OK.
            HWND box = FindOwnedDialog(f.Hwnd());
            if (box == nullptr) return false;
            about = {Text(box), Text(GetDlgItem(box, IDC_ABOUT_PRODUCT)), Text(GetDlgItem(box, IDC_ABOUT_LEGAL)),
                     Text(GetDlgItem(box, IDOK))};
            Click(GetDlgItem(box, IDOK));
            return true;
        });
        // The low bits that are set show that the command is matched as a range, not by exact
        // value.
        SendMessageW(f.Hwnd(), WM_SYSCOMMAND, IDM_ABOUTBOX | 3, 0);
    });
    // Four texts show that the box was found and read before it closed.
    ASSERT_EQ(about.size(), 4u);
    EXPECT_EQ(about[0], L"About 'Installer'");
    EXPECT_EQ(about[1], L"Install 2.04a");
    EXPECT_EQ(about[2], L"Copyright \u00A9 2026 Kavrenco. All rights reserved.");
    EXPECT_EQ(about[3], L"OK");
}

}  // namespace
}  // namespace sv::test
