/*
 * Wraps the shell's folder browser for the Browse buttons. ChooseFolder finds an owner window,
 * initialises OLE once per thread, optionally resolves a special folder as the root, and runs one
 * FolderPicker. With a non-empty suffix the browser gets an edit box; the picker keeps text_ as
 * the selected folder joined with the suffix, follows selection changes, and validates typed text
 * both on BFFM_VALIDATEFAILEDW and through a subclass that intercepts OK. A validated typed text
 * takes precedence over the browser's selection. The result also carries the folder without the
 * suffix and, when there is a root, its text relative to the root's parent.
 */
#include "ui/FolderPicker.h"

#include <commctrl.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "app/InstallerState.h"
#include "app/LibraryFolders.h"
#include "payload/PathText.h"
#include "platform/UniqueHandle.h"
#include "ui/FolderRules.h"
#include "ui/framework/WinApp.h"

namespace sv::ui {
namespace {

std::wstring PathOf(PCIDLIST_ABSOLUTE pidl) {
    wchar_t path[MAX_PATH] = {};
    // Gives an empty text for a null list or for an item without a file-system path, such as a
    // virtual folder.
    if (pidl == nullptr || !SHGetPathFromIDListW(pidl, path)) return {};
    return path;
}

BOOL CALLBACK TakeFirstWindow(HWND window, LPARAM found) {
    *reinterpret_cast<HWND*>(found) = window;
    // Returning FALSE stops the enumeration after the first window.
    return FALSE;
}

BOOL CALLBACK TakeEditBox(HWND child, LPARAM found) {
    // Eight characters hold "Edit" and its terminator; a longer class name is truncated and then
    // fails the case-insensitive comparison.
    wchar_t className[8] = {};
    if (GetClassNameW(child, className, 8) == 0 || lstrcmpiW(className, L"Edit") != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

HWND PickerOwner() {
    // Without an active window, the thread's first window is used. The root owner's last active
    // popup is then taken, so the picker opens over the frontmost dialog of that chain.
    HWND window = GetActiveWindow();
    if (window == nullptr) {
        EnumThreadWindows(GetCurrentThreadId(), TakeFirstWindow, reinterpret_cast<LPARAM>(&window));
    }
    if (window == nullptr) return nullptr;
    return GetLastActivePopup(GetAncestor(window, GA_ROOTOWNER));
}

void ShowPickerError(HWND owner, std::int32_t code) {
    UINT type = MB_ICONEXCLAMATION | MB_OK;
    // Gives the message right-to-left reading when the owner is laid out right to left.
    if (owner != nullptr && (GetWindowLongPtrW(owner, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0) type |= MB_RTLREADING;
    ShowMessageBox(owner, InstallerState::ErrorCodeText(code), nullptr, type);
}

bool InitialiseComponentLibrary(HWND owner) {
    // The shell's new dialog style needs OLE on the thread. The flag is set only after success, so
    // a failure is reported and then tried again on the next Browse; OLE is not uninitialised
    // here.
    thread_local bool initialised = false;
    if (initialised) return true;
    const HRESULT result = OleInitialize(nullptr);
    if (FAILED(result)) {
        ShowPickerError(owner, static_cast<std::int32_t>(result));
        return false;
    }
    initialised = true;
    return true;
}

// One Browse: the browser's settings and what it reported.
class FolderPicker {
public:
    FolderPicker(HWND owner, std::wstring suffix, std::optional<std::wstring> rootFolder)
        : owner_(owner), suffix_(std::move(suffix)), rootFolder_(std::move(rootFolder)) {
        if (rootFolder_) rootParent_ = path_text::Parent(*rootFolder_);
    }

    // The text shown for a picked folder: joined with the suffix; with a root, relative to the
    // root's parent folder.
    std::wstring TextFor(const std::wstring& folder) const {
        // The relative form is used only when RelativeFolderText gives one; otherwise the joined
        // full text is kept.
        std::wstring text = JoinWithSuffix(folder, suffix_);
        if (rootParent_) {
            if (auto relative = RelativeFolderText(*rootParent_, text)) text = *relative;
        }
        return text;
    }

    ChosenFolder Run(const std::wstring& initialFolder, const std::wstring& title, PCIDLIST_ABSOLUTE root) {
        std::wstring start;
        // The start folder is chosen in order: an absolute initial folder, then the root folder,
        // then the Documents library folder.
        if (!initialFolder.empty() && !PathIsRelativeW(initialFolder.c_str()))
            start = initialFolder;
        else if (rootFolder_)
            start = *rootFolder_;
        else
            start = LibraryFolders().documents;
        // A bare "C:" names the drive's current directory, so it is made "C:\" to mean the root.
        if (IsBareDrive(start)) start += L'\\';
        text_ = TextFor(start);

        BROWSEINFOW info = {};
        info.hwndOwner = owner_;
        info.pidlRoot = root;
        info.lpszTitle = title.c_str();
        info.ulFlags = FolderBrowserFlags(!suffix_.empty());
        info.lpfn = Callback;
        // Passing this lets the static callback reach the picker instance.
        info.lParam = reinterpret_cast<LPARAM>(this);
        UniquePidl picked(SHBrowseForFolderW(&info));
        if (!picked) return {};
        ChosenFolder chosen;
        // validated_ means that Validate accepted a typed text, so that text's full path replaces
        // the browser's selection.
        chosen.folder = validated_ ? text_ : PathOf(picked.get());
        // An empty folder is returned as an empty result, which callers treat as a cancel.
        if (chosen.folder.empty()) return {};
        chosen.withoutSuffix = RemoveSuffix(chosen.folder, suffix_);
        if (rootParent_) {
            if (auto relative = RelativeFolderText(*rootParent_, chosen.folder)) chosen.relative = *relative;
        }
        return chosen;
    }

private:
    static int CALLBACK Callback(HWND browser, UINT message, LPARAM lParam, LPARAM data) {
        return reinterpret_cast<FolderPicker*>(data)->OnMessage(browser, message, lParam);
    }

    HWND EditBox(HWND browser) const {
        // Without a suffix no edit box was requested, so none is searched for.
        if (suffix_.empty()) return nullptr;
        HWND edit = nullptr;
        EnumChildWindows(browser, TakeEditBox, reinterpret_cast<LPARAM>(&edit));
        return edit;
    }

    void ShowText(HWND browser) const {
        if (HWND edit = EditBox(browser)) {
            SetWindowTextW(edit, text_.c_str());
            // Selects the whole text, so that typing replaces it.
            SendMessageW(edit, EM_SETSEL, 0, -1);
        }
    }

    // OK with the edit box: the confirmed text is checked here, before the browser acts on it, so
    // that every browser returns the same folder for it (some ignore the text of the edit box when
    // it names no existing folder instead of asking for its validation).
    static LRESULT CALLBACK BrowserProc(HWND browser, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                        DWORD_PTR data) {
        auto* picker = reinterpret_cast<FolderPicker*>(data);
        // On OK the typed text is checked first; a refusal returns 0 without reaching the default
        // procedure, so the browser stays open.
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
            if (HWND edit = picker->EditBox(browser)) {
                // The buffer has one extra slot for the terminator and is then cut to the number
                // of characters actually copied.
                std::wstring typed(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
                typed.resize(static_cast<std::size_t>(GetWindowTextW(edit, typed.data(), static_cast<int>(typed.size()))));
                if (!picker->Validate(browser, typed)) return 0;
            }
        } else if (message == WM_NCDESTROY) {
            // WM_NCDESTROY is the window's last message; the removal uses the same subclass id, 1,
            // that was set.
            RemoveWindowSubclass(browser, BrowserProc, 1);
        }
        return DefSubclassProc(browser, message, wParam, lParam);
    }

    // A typed text: accepted, it becomes the picker's result; refused, the user is told why.
    bool Validate(HWND browser, const std::wstring& typed) {
        const TypedFolder folder = ValidateTypedFolder(typed, rootParent_);
        if (!folder.accepted) {
            ShowPickerError(browser, folder.errorCode);
            return false;
        }
        text_ = folder.fullPath;
        validated_ = true;
        return true;
    }

    int OnMessage(HWND browser, UINT message, LPARAM lParam) {
        switch (message) {
        case BFFM_INITIALIZED: {
            if (!suffix_.empty()) SetWindowSubclass(browser, BrowserProc, 1, reinterpret_cast<DWORD_PTR>(this));
            // With a root, text_ is relative to the root's parent, so it is combined back into a
            // full path before the disk is checked.
            std::wstring folder = rootParent_ ? CombineFolder(*rootParent_, text_) : text_;
            // Climbs to the nearest existing folder; a parent equal to its child (a drive root)
            // ends with nothing. Example: with only "D:\Apps" existing, "D:\Apps\New\Prog" selects
            // "D:\Apps".
            while (!folder.empty() && !PathIsDirectoryW(folder.c_str())) {
                const std::wstring parent = path_text::Parent(folder);
                folder = parent == folder ? std::wstring{} : parent;
            }
            if (!folder.empty()) {
                SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(folder.c_str()));
                SendMessageW(browser, BFFM_SETEXPANDED, TRUE, reinterpret_cast<LPARAM>(folder.c_str()));
            }
            // opened_ is still false while the selection is being set here, so the selection
            // change it causes cannot replace text_ and drop its not yet existing parts.
            ShowText(browser);
            opened_ = true;
            return 0;
        }
        case BFFM_SELCHANGED: {
            if (!opened_) return 0;
            const std::wstring folder = PathOf(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam));
            if (EditBox(browser) != nullptr) {
                if (!folder.empty()) {
                    text_ = TextFor(folder);
                    ShowText(browser);
                }
            } else {
                // Without an edit box, OK is disabled for any item that has no file-system path.
                SendMessageW(browser, BFFM_ENABLEOK, 0, folder.empty() ? FALSE : TRUE);
            }
            return 0;
        }
        case BFFM_VALIDATEFAILEDW:
            // 0 lets the browser close, and Run then takes the accepted text_.
            return Validate(browser, reinterpret_cast<const wchar_t*>(lParam)) ? 0 : 1;  // 1 keeps it open
        default:
            return 0;
        }
    }

    HWND owner_;
    std::wstring suffix_;
    std::optional<std::wstring> rootFolder_;
    std::optional<std::wstring> rootParent_;
    std::wstring text_;
    bool opened_ = false;
    bool validated_ = false;
};

}  // namespace

UINT FolderBrowserFlags(bool withSuffix) {
    // Only file-system folders can be returned; with a suffix the edit box and BIF_VALIDATE make a
    // typed name that matches no folder arrive as BFFM_VALIDATEFAILEDW.
    UINT flags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS | BIF_NEWDIALOGSTYLE;
    if (withSuffix) flags |= BIF_EDITBOX | BIF_VALIDATE;
    return flags;
}

ChosenFolder ChooseFolder(const std::wstring& initialFolder, const std::wstring& suffix, const std::wstring& title,
                          std::optional<int> rootCsidl) {
    HWND owner = PickerOwner();
    if (!InitialiseComponentLibrary(owner)) return {};
    UniquePidl root;
    std::optional<std::wstring> rootFolder;
    if (rootCsidl) {
        // When the special folder cannot be resolved, or has no path, the picker runs without a
        // root folder.
        if (SUCCEEDED(SHGetSpecialFolderLocation(owner, *rootCsidl, root.put()))) rootFolder = PathOf(root.get());
        if (rootFolder && rootFolder->empty()) rootFolder.reset();
    }
    FolderPicker picker(owner, CleanSuffix(suffix), rootFolder);
    return picker.Run(initialFolder, title, root.get());
}

}  // namespace sv::ui
