/*
 * Implements the test page and shell helpers declared in the header. PageWindow builds an unshown
 * popup window of the dialog class holding an edit log, a progress bar and a static status under
 * the install page's control ids, and each InstallPage method sends the matching message to one
 * control, so tests read results back through Text and control messages. ReadLink loads a link
 * file through the shell's link object, and ShellFolder asks for a special folder's path.
 */
#include "InstallTestSupport.h"

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <shlwapi.h>

#include "install/InstallLog.h"
#include "resource.h"

namespace sv::test {

PageWindow::PageWindow() {
    // The progress bar class is registered before the window that uses it is created.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    window_ = CreateWindowExW(0, WC_DIALOG, L"page", WS_POPUP, 0, 0, 420, 260, nullptr, nullptr, nullptr, nullptr);
    CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_READONLY | WS_VSCROLL |
                    ES_AUTOVSCROLL, 0, 0, 400, 150, window_, reinterpret_cast<HMENU>(IDC_INSTALL_LOG), nullptr, nullptr);
    // Created without WS_VISIBLE, so the bar stays hidden until ShowProgressBar.
    CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD, 0, 160, 400, 16, window_,
                    reinterpret_cast<HMENU>(IDC_PROGRESS), nullptr, nullptr);
    CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 0, 190, 400, 16, window_,
                    reinterpret_cast<HMENU>(IDC_INSTRUCTION), nullptr, nullptr);
    // A 0 to 100 range lets SetProgress pass a percentage through unchanged.
    SendDlgItemMessageW(window_, IDC_PROGRESS, PBM_SETRANGE32, 0, 100);
}

PageWindow::~PageWindow() { DestroyWindow(window_); }

void PageWindow::SetStatusText(const std::wstring& text) { SetDlgItemTextW(window_, IDC_INSTRUCTION, text.c_str()); }

void PageWindow::SetStatusPath(const std::wstring& text) {
    // PathSetDlgItemPathW shortens a path that does not fit the control's width with an ellipsis.
    PathSetDlgItemPathW(window_, IDC_INSTRUCTION, text.c_str());
}

void PageWindow::AppendLog(const std::wstring& text, bool heading) {
    AppendInstallLog(GetDlgItem(window_, IDC_INSTALL_LOG), window_, text, heading);
}

void PageWindow::ShowProgressBar() {
    // Resetting to 0 before showing means a later run starts from an empty bar.
    SendDlgItemMessageW(window_, IDC_PROGRESS, PBM_SETPOS, 0, 0);
    ShowWindow(GetDlgItem(window_, IDC_PROGRESS), SW_SHOW);
}

void PageWindow::SetProgress(int percent) {
    SendDlgItemMessageW(window_, IDC_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

std::wstring PageWindow::Text(int id) const {
    const int length = GetWindowTextLengthW(GetDlgItem(window_, id));
    // One extra character for the terminator GetDlgItemTextW writes, dropped again by the resize.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetDlgItemTextW(window_, id, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

LinkInfo ReadLink(const std::wstring& path) {
    LinkInfo info;
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            if (SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
                wchar_t text[MAX_PATH] = {};
                // SLGP_RAWPATH returns the stored path without expanding environment strings.
                link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
                info.target = text;
                link->GetWorkingDirectory(text, MAX_PATH);
                info.workingDirectory = text;
                link->GetArguments(text, MAX_PATH);
                info.arguments = text;
            }
            file->Release();
        }
        link->Release();
    }
    // Uninitialised only when this call's initialisation succeeded (S_OK or S_FALSE), keeping the
    // thread's COM count balanced; a thread already in another apartment mode is left alone.
    if (SUCCEEDED(init)) CoUninitialize();
    return info;
}

std::wstring ShellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

}  // namespace sv::test
