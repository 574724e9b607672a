/*
 * Implements the harness's helpers. Test scripts run as thread timers that fire inside whatever
 * modal loop is running, so they can drive the wizard's real windows by messages. RunWhen keys
 * each action by its timer id in a shared map. OnTimer takes the action out and re-arms it while
 * it answers false. RunWizard waits until the frame is shown, runs the script, pumps what it
 * posted and ends a frame left open. A MessageBoxRecorder replaces the framework's message-box
 * hook for as long as it lives.
 */
#include "WizardHarness.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <map>

#include "app/Localisation.h"
#include "app/ProductIdentity.h"

namespace sv::test {
namespace {

// The tests' application object: message-box caption and main window, as in the installer.
ui::CWinApp testApplication;

// A function-local static, so the map is built on first use by whichever of RunWhen or OnTimer
// comes first.
std::map<UINT_PTR, std::function<bool()>>& Pending() {
    static std::map<UINT_PTR, std::function<bool()>> pending;
    return pending;
}

void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    auto found = Pending().find(id);
    if (found == Pending().end()) {
        // A timer whose action was already taken keeps firing every 10 ms until it is killed here.
        KillTimer(nullptr, id);
        return;
    }
    KillTimer(nullptr, id);
    // The action is moved out and erased before it runs, because it may call RunWhen itself or
    // open a nested modal loop whose timers re-enter OnTimer. A false answer re-arms it under a
    // new timer id.
    std::function<bool()> action = std::move(found->second);
    Pending().erase(found);
    if (!action()) RunWhen(std::move(action));
}

// Registered with gtest, so common controls are initialised once before any test creates the
// wizard's windows.
class CommonControls : public ::testing::Environment {
public:
    void SetUp() override {
        INITCOMMONCONTROLSEX controls = {sizeof controls, 0xC0FF};
        InitCommonControlsEx(&controls);
    }
};
const auto* const commonControls = ::testing::AddGlobalTestEnvironment(new CommonControls);

}  // namespace

MessageBoxRecorder::MessageBoxRecorder(std::vector<int> answers) : answers_(std::move(answers)) {
    ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& request) {
        boxes_.push_back(request);
        // Answers {IDYES, IDNO} give IDYES to the first box and IDNO to the second and every later
        // one.
        if (answers_.empty()) return IDOK;
        const int answer = answers_.front();
        if (answers_.size() > 1) answers_.erase(answers_.begin());
        return answer;
    });
}

// Replaces the hook, whose lambda captures this recorder, with an empty function before the
// recorder goes away.
MessageBoxRecorder::~MessageBoxRecorder() { ui::SetMessageBoxHook({}); }

void RunWhen(std::function<bool()> action) {
    // A windowless thread timer of 10 ms: its WM_TIMER is dispatched by whatever message loop runs
    // on this thread, a modal dialog's included.
    const UINT_PTR id = SetTimer(nullptr, 0, 10, OnTimer);
    Pending()[id] = std::move(action);
}

void RunLater(std::function<void()> action) {
    RunWhen([action = std::move(action)] {
        action();
        return true;
    });
}

INT_PTR RunWizard(ui::CInstallDlg& frame, const std::function<void(ui::CInstallDlg&)>& script) {
    // The dialog manager shows the frame once its queue first runs empty: wait for that.
    RunWhen([&frame, &script] {
        // Answering false retries at the next tick, until the frame's window exists and is
        // visible.
        if (frame.Hwnd() == nullptr || !IsWindowVisible(frame.Hwnd())) return false;
        SetForegroundWindow(frame.Hwnd());
        script(frame);
        // Let what the script posted (a close box's command) arrive.
        MSG message;
        while (frame.Hwnd() != nullptr && PeekMessageW(&message, frame.Hwnd(), 0, 0, PM_REMOVE)) {
            if (!IsDialogMessageW(frame.Hwnd(), &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        // A frame that ended its modal run is hidden until the loop returns.
        if (frame.Hwnd() != nullptr && IsWindowVisible(frame.Hwnd())) EndDialog(frame.Hwnd(), kLeftOpen);
        return true;
    });
    // DoModal's own modal loop dispatches the timer set above, so the script runs inside it.
    const INT_PTR result = frame.DoModal();
    EXPECT_NE(result, -1) << "the frame could not be created (no display? run under xvfb-run)";
    return result;
}

HWND FindOwnedDialog(HWND owner) {
    struct Search {
        HWND owner;
        HWND found;
    } search{owner, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) CALLBACK -> BOOL {
            auto& s = *reinterpret_cast<Search*>(data);
            wchar_t className[16] = {};
            GetClassNameW(window, className, 16);
            // Skips the owner itself, hidden windows, classes other than the standard dialog class
            // "#32770", and windows with another owner. Returning FALSE at the first match ends
            // the enumeration.
            if (window == s.owner || !IsWindowVisible(window) || lstrcmpW(className, L"#32770") != 0 ||
                GetWindow(window, GW_OWNER) != s.owner)
                return TRUE;
            s.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void Click(HWND button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(IsWindowEnabled(button)) << "button is disabled: " << Narrow(Text(button));
    ASSERT_TRUE(IsWindowVisible(button)) << "button is hidden: " << Narrow(Text(button));
    // BM_CLICK makes the button notify its parent as a mouse click does.
    SendMessageW(button, BM_CLICK, 0, 0);
}

void Click(const ui::CDialog& dialog, int id) { Click(dialog.Item(id)); }

std::wstring Text(HWND window) {
    // One extra character leaves room for the terminating null. The string is then cut to the
    // count GetWindowTextW copied, which is 0 for a window without text.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring Text(const ui::CDialog& dialog, int id) { return Text(dialog.Item(id)); }

bool Enabled(const ui::CDialog& dialog, int id) { return IsWindowEnabled(dialog.Item(id)) != FALSE; }

void SelectListEntry(const ui::CDialog& page, int listId, int position) {
    HWND list = page.Item(listId);
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the page is sent the notification by hand.
    SendMessageW(page.Hwnd(), WM_COMMAND, MAKEWPARAM(listId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

void MakeFresh(InstallerState& state) {
    SetLanguage(kEnglish);
    state.installMode = InstallMode::FreshInstall;
    wchar_t programFiles[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programFiles);
    state.installFolder = AppendPath(AppendPath(programFiles, L"Kavrenco"), ProductFolderName());
    wchar_t programs[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, programs);
    state.startMenuFolder = AppendPath(AppendPath(programs, L"Kavrenco"), ProductFolderName());
    state.createMenuShortcut = true;
    state.createDesktopShortcut = true;
    state.customInstallation = false;
    state.installSucceeded = false;
    // The application name is set to the installer's title only when an application object exists.
    if (ui::CWinApp* app = ui::AfxGetApp()) app->SetAppName(InstallerState::ApplicationTitle());
}

}  // namespace sv::test
