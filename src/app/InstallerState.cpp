/*
 * Holds the installer's start-up decisions and the shared message box. The application object runs
 * the steps in order: it takes the global instance mutex, settles the language, checks for an
 * administrator, waits while another process of the product is counted in, detects the install
 * mode from the installed program's version, reads the previous log, and then fills in default
 * folders and options. Message boxes get the program's icon through a thread-local CBT hook that
 * lives only as long as one box. The previous log is looked for only beside the registered
 * uninstaller and beside the installed program.
 */
#include "app/InstallerState.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "app/InstanceCounter.h"
#include "app/Localisation.h"
#include "app/ProductIdentity.h"
#include "app/VersionInfo.h"
#include "payload/OwnerWindow.h"
#include "payload/PathText.h"
#include "platform/Registry.h"
#include "platform/Token.h"
#include "resource.h"
#include "platform/UniqueHandle.h"
#include "ulog/PreviousLogStep.h"
#include "ui/framework/WinApp.h"

namespace sv {
namespace {

// Set by RegisterSharedMessageIcon. While it is null, message boxes keep their default icon.
HICON sharedMessageIcon = nullptr;

// Gives the message box the program's icon while it is being created; SharedMessageBox owns the hook.
thread_local HHOOK iconHook = nullptr;
// HCBT_ACTIVATE arrives as the message box is activated, with its window in wParam. Both icon
// sizes get the same icon. The call is always passed on to the next hook.
LRESULT CALLBACK SetIconOnCreate(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && sharedMessageIcon != nullptr) {
        SendMessageW(reinterpret_cast<HWND>(wParam), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(sharedMessageIcon));
        SendMessageW(reinterpret_cast<HWND>(wParam), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(sharedMessageIcon));
    }
    return CallNextHookEx(iconHook, code, wParam, lParam);
}

}  // namespace

std::wstring UninstallKeyPath() { return UninstallKeyPath(ProductKey()); }

std::wstring AppendPath(const std::wstring& base, const std::wstring& more) {
    wchar_t buffer[MAX_PATH] = {};
    // A base of MAX_PATH characters or more comes back cut to 259 characters with nothing
    // appended. When PathAppendW fails, the base comes back unchanged. For example, "C:\Program
    // Files" plus "Pub" gives "C:\Program Files\Pub".
    if (base.size() >= MAX_PATH) return base.substr(0, MAX_PATH - 1);
    base.copy(buffer, base.size());
    if (!PathAppendW(buffer, more.c_str())) return base;
    return buffer;
}

void RegisterSharedMessageIcon(HICON icon) { sharedMessageIcon = icon; }

int SharedMessageBox(const std::wstring& text, UINT type) {
    const std::wstring caption = VersionInfo::OwnModule().ProductTitle();
    // The hook covers only this thread, and only for this one box. iconHook is set so that the
    // callback can chain to the next hook.
    UniqueHook hook(SetWindowsHookExW(WH_CBT, SetIconOnCreate, nullptr, GetCurrentThreadId()));
    iconHook = hook.get();
    const int answer = ui::ShowMessageBox(OwnerWindow(), text, caption.c_str(), type);
    hook.reset();
    iconHook = nullptr;
    return answer;
}

// The mutex is global and is created without being owned; AcquireInstanceMutex takes it later. The
// log asks for the display name only through the lambda, when it needs it.
InstallerState::InstallerState()
    : instanceMutex(InstanceMutexName(ApplicationId()), false, true),
      uninstallLog(UninstallLog::Product{ProductKey(), [] { return ProductDisplayName(true); }}) {}

void InstallerState::ReadPreviousLog() { ReadPreviousLogInto(*this, uninstallLog); }

bool InstallerState::AcquireInstanceMutex() {
    if (instanceMutex.TryAcquire()) return true;
    ShowErrorCode(ERROR_BUSY);
    return false;
}

bool InstallerState::CheckAdministrator() {
    if (IsAdministrator()) return true;
    ui::AfxMessageBox(CatalogueText(IDS_NEED_ADMIN), MB_ICONEXCLAMATION | MB_OK);
    return false;
}

bool InstallerState::WaitForRunningProduct() {
    // The count includes this process, so more than one means another process of the family is
    // running. Each Retry counts again, and any other answer ends start-up. An unusable counter
    // answers 0 and lets start-up go on.
    while (InstanceCount() > 1) {
        const std::wstring text = FormatCatalogueText(IDS_CLOSE_PRODUCT, ProductDisplayName(false));
        if (ui::AfxMessageBox(text, MB_ICONEXCLAMATION | MB_RETRYCANCEL) != IDRETRY) return false;
    }
    return true;
}

InstallMode InstallerState::GetInstallMode(std::wstring* title) const {
    if (title != nullptr && (installMode == InstallMode::NewerInstalled || installMode == InstallMode::Update))
        *title = installedTitle;
    return installMode;
}

std::wstring InstallerState::ApplicationTitle() {
    return CatalogueText(IDS_INSTALLER) + L" \u2013 " + ProductDisplayName(true);
}

std::wstring InstallerState::ErrorCodeText(std::int32_t code) {
    std::wstring text = ui::SystemMessageText(static_cast<DWORD>(code));
    if (text.empty()) text = ui::SystemMessageText(static_cast<DWORD>(E_FAIL));
    if (text.empty()) text = L"Error";
    return text;
}

void InstallerState::ShowErrorCode(std::int32_t code) {
    SharedMessageBox(ErrorCodeText(code), MB_ICONEXCLAMATION | MB_OK);
}

std::wstring UnquotedPath(const std::wstring& text) {
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') return text.substr(1, text.size() - 2);
    return text;
}

std::wstring InstallerState::FindPreviousLog() const {
    std::wstring candidate;
    {
        UniqueHKey key = OpenRegistryKey(HKEY_LOCAL_MACHINE, UninstallKeyPath());
        std::wstring uninstallString;
        if (key && ReadRegistryString(key.get(), L"UninstallString", uninstallString)) {
            // Quoted since this version; earlier installations wrote the bare path.
            candidate = AppendPath(path_text::Parent(UnquotedPath(uninstallString)), kUninstallLogFileName);
            if (PathExists(candidate)) return candidate;
        }
    }
    // The installer's own folder is not asked: whoever can write to the folder the installer was
    // started from (Downloads) could plant a log there, naming files for this elevated process to
    // move and delete. It counts only as the installed program's folder, the next candidate.
    const std::wstring& installed = FindInstalledProgram();
    if (!installed.empty()) {
        candidate = AppendPath(path_text::Parent(installed), kUninstallLogFileName);
        if (PathExists(candidate)) return candidate;
    }
    return {};
}

void InstallerState::SettleLanguage() {
    // First the system's default among the product's languages. A stored KvLanguage can override
    // it, and English is used when the result has no installer translation.
    SetLanguage(DefaultLanguage(kProductLanguageMask));
    // Read as a 4-byte number whatever its type: a shorter value fills the low bytes of a zeroed
    // number, a longer one does not fit and is ignored.
    DWORD stored = 0;
    DWORD size = sizeof stored;
    if (SHGetValueW(HKEY_LOCAL_MACHINE, UninstallKeyPath().c_str(), L"KvLanguage", nullptr, &stored, &size) ==
            ERROR_SUCCESS &&
        IsProductLanguage(static_cast<std::int32_t>(stored))) {
        SetLanguage(static_cast<LanguageIndex>(stored));
    }
    if (!IsInstallerLanguage(CurrentLanguage())) SetLanguage(kEnglish);
}

void InstallerState::DetectInstallModeFrom(const std::wstring& installedProgram) {
    // Three cases: nothing installed, a program without a version resource, and a versioned
    // program. Only the last can give Update or NewerInstalled, which also record the title, and
    // Update also records the version.
    if (installedProgram.empty()) {
        installMode = InstallModeFor(false, std::nullopt);
        return;
    }
    const VersionInfo installed(installedProgram);
    if (installed.FixedInfo() == nullptr) {
        installMode = InstallModeFor(true, std::nullopt);
        return;
    }
    const std::uint64_t version = installed.VersionNumber();
    installMode = InstallModeFor(true, version);
    if (installMode == InstallMode::NewerInstalled || installMode == InstallMode::Update)
        installedTitle = installed.ProductTitle();
    if (installMode == InstallMode::Update) updateFromVersion = version;
}

void InstallerState::DetectInstallMode() { DetectInstallModeFrom(FindInstalledProgram()); }

void InstallerState::ApplyDefaultFolders() {
    const std::wstring publisherFolder = product::kPublisher;
    // Only empty folders are filled, so folders set earlier, as by ReadPreviousLog, are kept. The
    // start menu folder uses the all-users programs folder, or the user's own when that one cannot
    // be found.
    if (installFolder.empty())
        installFolder = AppendPath(AppendPath(TryShellFolderPath(CSIDL_PROGRAM_FILES), publisherFolder), ProductFolderName());
    if (startMenuFolder.empty()) {
        std::wstring programs = TryShellFolderPath(CSIDL_COMMON_PROGRAMS);
        if (programs.empty()) programs = TryShellFolderPath(CSIDL_PROGRAMS);
        startMenuFolder = AppendPath(AppendPath(programs, publisherFolder), ProductFolderName());
    }
}

void InstallerState::ApplyDefaultOptions() {
    createMenuShortcut = true;
    createDesktopShortcut = true;
    customInstallation = false;
}

}  // namespace sv
