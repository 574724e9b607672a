/*
 * Provides a minimal application object and message-box helpers. One global pointer records the
 * most recently constructed CWinApp; AfxGetApp, AfxMessageBox and RunApplication find the
 * application through it. RunApplication calls InitInstance, then Run's message loop, then
 * ExitInstance, turning exceptions into an error box and -1. Every message box goes through
 * ShowMessageBox, where a hook that has been set replaces the real box.
 */
#include "ui/framework/WinApp.h"

#include "platform/UniqueHandle.h"

namespace sv::ui {
namespace {
CWinApp* theApp = nullptr;

MessageBoxHook& BoxHook() {
    static MessageBoxHook hook;
    return hook;
}
}  // namespace

// The last constructed application replaces any earlier one, and a destructor clears the pointer
// only if it still refers to itself.
CWinApp::CWinApp() : instance_(GetModuleHandleW(nullptr)) { theApp = this; }

CWinApp::~CWinApp() {
    if (theApp == this) theApp = nullptr;
}

bool CWinApp::InitInstance() { return true; }

int CWinApp::Run() {
    MSG message;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
        // A GetMessageW error ends the loop without setting exitCode_, which keeps its previous
        // value.
        if (got == -1) break;
        if (PreTranslateMessage(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Only WM_QUIT ends the loop with 0, and its wParam is the code PostQuitMessage was given.
    if (got == 0) exitCode_ = static_cast<int>(message.wParam);
    return ExitInstance();
}

int CWinApp::ExitInstance() { return exitCode_; }

bool CWinApp::PreTranslateMessage(MSG& message) {
    if (message.hwnd == nullptr) return false;
    if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST) return false;
    // Keys reach the dialog manager of their top-level window, so keys of controls on a wizard
    // page are handled by the frame.
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    wchar_t className[16] = {};
    // Only windows whose root has the system dialog class "#32770" qualify; a longer class name is
    // cut to the 16-character buffer and fails the comparison.
    if (root == nullptr || GetClassNameW(root, className, 16) == 0 || lstrcmpW(className, L"#32770") != 0) return false;
    return IsDialogMessageW(root, &message) != FALSE;
}

CWinApp* AfxGetApp() { return theApp; }

void SetMessageBoxHook(MessageBoxHook hook) { BoxHook() = std::move(hook); }

int ShowMessageBox(HWND owner, const std::wstring& text, const wchar_t* caption, UINT type) {
    // The hook receives an empty caption where MessageBoxW would get null and use its default
    // caption.
    if (const MessageBoxHook& hook = BoxHook()) return hook({owner, text, caption != nullptr ? caption : L"", type});
    return MessageBoxW(owner, text.c_str(), caption, type);
}

int AfxMessageBox(const std::wstring& text, UINT type) {
    CWinApp* app = AfxGetApp();
    HWND owner = GetActiveWindow();
    if (owner == nullptr && app != nullptr) owner = app->MainWindow();
    // The box is owned by the root owner's last active pop-up, so it appears above the window the
    // user is working in.
    if (owner != nullptr) owner = GetLastActivePopup(GetAncestor(owner, GA_ROOTOWNER));
    const wchar_t* caption = app != nullptr && !app->AppName().empty() ? app->AppName().c_str() : nullptr;
    return ShowMessageBox(owner, text, caption, type);
}

std::wstring SystemMessageText(DWORD code) {
    UniqueLocal buffer;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<LPWSTR>(buffer.put()), 0, nullptr);
    const auto* text = static_cast<const wchar_t*>(buffer.get());
    // Nothing is returned when FormatMessageW has no text for the code; the buffer is released by
    // its holder.
    std::wstring result = length != 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
    while (!result.empty() && (result.back() == L'\r' || result.back() == L'\n')) result.pop_back();
    return result;
}

void ReportUnexpectedException() noexcept {
    try {
        // As the installer's error boxes do: the text of E_FAIL when the system has none for
        // E_UNEXPECTED (Wine has none), and a word when it has neither.
        std::wstring text = SystemMessageText(static_cast<DWORD>(E_UNEXPECTED));
        if (text.empty()) text = SystemMessageText(static_cast<DWORD>(E_FAIL));
        if (text.empty()) text = L"Error";
        AfxMessageBox(text, MB_OK | MB_ICONERROR);
    } catch (...) {
        // nothing more can be told
    }
}

int RunApplication() {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return -1;
    try {
        // When InitInstance answers false, Run is skipped and ExitInstance is still called below.
        if (app->InitInstance()) return app->Run();
    } catch (...) {
        ReportUnexpectedException();
    }
    try {
        // Also reached after an exception from InitInstance or Run; an exception here answers -1.
        return app->ExitInstance();
    } catch (...) {
        return -1;
    }
}

}  // namespace sv::ui
