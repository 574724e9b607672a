/*
 * Carries out the installation on an InstallPage. DoInstall wraps RunSteps, which prepares the
 * temporary folder and extracts the payload while Observe turns each payload notification into
 * status text, log lines, uninstall-log records and progress. It then marks the main executable
 * and uninstaller read-only, creates shortcuts, writes the Uninstall key, runs the installed
 * program's registration and writes the uninstall log. lineOpen_ tracks whether the log's last
 * line awaits its OK or Failed, and committed_ marks the point past which nothing is rolled back.
 */
#include "install/InstallSequence.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "app/Localisation.h"
#include "app/ProductIdentity.h"
#include "install/InstallLog.h"
#include "install/LogText.h"
#include "install/MessagePump.h"
#include "install/Shortcut.h"
#include "install/TempFolder.h"
#include "payload/LinkGuard.h"
#include "payload/Payload.h"
#include "payload/PathText.h"
#include "platform/SharedFolderSecurity.h"
#include "platform/Registry.h"
#include "platform/UniqueHandle.h"
#include "resource.h"
#include "ui/framework/WaitCursor.h"
#include "ulog/UninstallLogRuleHost.h"

namespace sv {
namespace {

// The exit code the registration run must end with to count as registered; any other code fails
// that step.
constexpr int kRegistrationSuccess = -10;
// The code text of an error of no known category.
constexpr wchar_t kUnexpectedCodeText[] = L"7";

// Temporary files of the payload go to the run's sweeper.
class SweeperList final : public TemporaryFileList {
public:
    // Hands each temporary path reported by the payload straight to the run's sweeper.
    explicit SweeperList(TempFileSweeper& sweeper) : sweeper_(sweeper) {}
    void AddTemporaryFile(const Utf16String& path) override { sweeper_.Add(path); }

private:
    TempFileSweeper& sweeper_;
};

// Whether folder lies in one of the system's program folders (those of both views on 64-bit
// Windows), whose access lists keep users from changing what is installed there.
bool InsideProgramFiles(const std::wstring& folder) {
    // ProgramW6432 names the native program folder, which a 32-bit process's shell folders may not
    // report; a return of MAX_PATH or more means the buffer was too small, so the value is then
    // left out.
    std::vector<std::wstring> roots = {TryShellFolderPath(CSIDL_PROGRAM_FILES), TryShellFolderPath(CSIDL_PROGRAM_FILESX86)};
    wchar_t native[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"ProgramW6432", native, MAX_PATH);
    if (length > 0 && length < MAX_PATH) roots.emplace_back(native);
    return std::any_of(roots.begin(), roots.end(),
                       [&](const std::wstring& root) { return path_text::IsSameOrBelow(folder, root); });
}

}  // namespace

std::wstring FailureCodeText(const std::error_code& code) {
    wchar_t text[32];
    // System and errno codes are printed as eight hex digits behind their category number, e.g.
    // system error 5 gives 1:00000005 and a negative value shows in two's complement; the payload
    // reader's codes are printed in decimal.
    if (code.category() == std::system_category()) {
        std::swprintf(text, 32, L"1:%08X", static_cast<unsigned>(code.value()));
    } else if (code.category() == std::generic_category()) {
        std::swprintf(text, 32, L"2:%08X", static_cast<unsigned>(code.value()));
    } else if (code.category() == compress_category()) {
        std::swprintf(text, 32, L"%d", code.value());
    } else {
        return L"7";
    }
    return text;
}

void InstallSequence::AppendLog(const std::wstring& text, bool heading) {
    page_.AppendLog(text, heading);
    // A line counts as ended after a heading, an empty text (both become full lines) or a text
    // closing with CR LF; anything else, such as a step title awaiting its result, leaves
    // lineOpen_ set.
    const bool lineEnded = heading || text.empty() || (text.size() >= 2 && text.compare(text.size() - 2, 2, L"\r\n") == 0);
    lineOpen_ = !lineEnded;
}

void InstallSequence::SetStatus(const std::wstring& text) const { page_.SetStatusText(text); }

// Closes the open step line with the catalogue's OK or Failed text and CR LF, which clears
// lineOpen_.
void InstallSequence::EndLine(bool ok) { AppendLog(CatalogueText(ok ? IDS_STEP_OK : IDS_STEP_FAILED) + L"\r\n"); }

notification::result InstallSequence::Observe(const notification& event, std::istream& payload, FileRules& rules) {
    UninstallLog& log = state_.uninstallLog;
    switch (event.index()) {
    case 0: {  // started
        const std::wstring text = CatalogueText(IDS_PREPARING);
        SetStatus(text);
        AppendLog(text);
        // Verification reads through the payload; clearing its end-of-file state and seeking back
        // to the saved position lets the extraction read it again from where it began.
        const auto start = payload.tellg();
        if (!VerifyPayload(payload, [] { PumpMessages(); })) RaiseCompressError(compress_errc::unknown);
        payload.clear();
        payload.seekg(start);
        EndLine(true);
        return notification::proceed;
    }
    case 1:  // finished
        return notification::proceed;
    case 2: {  // file_begin
        const PayloadEntry& entry = std::get<notification::file_begin>(event.event).entry;
        const BeginDecision decision = rules.Begin(entry);
        // Skipped entries produce neither a log line nor an uninstall record.
        if (decision.answer == notification::skip) return notification::skip;
        const std::wstring text = FormatCatalogueText(IDS_COPYING_FILE, QuotedPath(entry.destinationPath));
        // The rules decide whether the destination is journalled, and with which keep-in-place
        // flag.
        if (decision.record)
            log.RecordFile(entry.destinationPath, static_cast<std::int32_t>(entry.kind), decision.keepInPlace);
        page_.SetStatusPath(text);
        AppendLog(text);
        return notification::proceed;
    }
    case 3: {  // file_end
        const PayloadEntry& entry = std::get<notification::file_end>(event.event).entry;
        rules.Complete(entry);
        // Only entries other than temporary files close the uninstall log's last record as
        // completed.
        if (entry.kind != EntryKind::TemporaryFile) log.CompleteLast(true);
        EndLine(true);
        return notification::proceed;
    }
    case 4: {  // progress
        const auto& progress = std::get<notification::progress>(event.event);
        page_.SetProgress(ProgressPercent(progress.done, progress.total));
        return notification::proceed;
    }
    default: {  // failure
        const auto& failure = std::get<notification::failure>(event.event);
        // A failure closes the last uninstall record and the log line as failed, shows the coded
        // failure, and aborts the extraction.
        log.CompleteLast(false);
        EndLine(false);
        SetStatus(FormatCatalogueText(IDS_INSTALL_FAILED, FailureCodeText(failure.code)));
        return notification::abort;
    }
    }
}

bool InstallSequence::DoInstall() {
    // Both flags are reset so that a second run on the same object starts with no open line and
    // nothing committed.
    lineOpen_ = false;
    committed_ = false;
    try {
        return RunSteps();
    } catch (...) {
        // An error nobody expected ends the run as a failed extraction (code 7) would: the open
        // line says "Failed" and everything journalled is undone. Once the log file is written
        // the installation is complete and stays.
        if (committed_) return true;
        try {
            state_.uninstallLog.CompleteLast(false);
            const std::wstring text = FormatCatalogueText(IDS_INSTALL_FAILED, kUnexpectedCodeText);
            // With a step line open, the failure only turns it to Failed; the coded text then
            // reaches the status line alone.
            if (lineOpen_) {
                EndLine(false);
            } else {
                AppendLog(text + L"\r\n");  // between two steps: the failure has a line of its own
            }
            SetStatus(text);
        } catch (...) {
            // the texts are lost; the rollback still runs
        }
        state_.uninstallLog.Rollback();
        return false;
    }
}

bool InstallSequence::RunSteps() {
    // Cleared so that no path of an earlier run survives into this one.
    paths_ = InstalledPaths{};
    // An empty heading writes the full-width hyphen line that opens this run's log.
    AppendLog(std::wstring(), true);
    ui::CWaitCursor waitCursor;

    Step(InstallStep::temporaryFolder);
    SetStatus(CatalogueText(IDS_PREPARING));
    std::wstring errorText;
    // A temporary folder that cannot be prepared ends the run before anything is extracted, so
    // nothing is rolled back.
    if (!PrepareTempFolder(state_.tempFolder, errorText)) {
        const std::wstring text = FormatCatalogueText(IDS_INSTALL_FAILED, errorText);
        SetStatus(text);
        AppendLog(text + L"\r\n");
        return false;
    }
    const std::wstring samplesFolder = FormatCatalogueText(IDS_EXAMPLES_FOLDER, ProductDisplayName(false));

    TempFileSweeper sweeper(state_.tempFolder);
    page_.ShowProgressBar();

    {
        imemstream resource;
        std::istream* payload = payload_;
        // Without a stream set through SetPayloadStream the payload is read from the module's own
        // resource, which must stay in scope while payload points at it.
        if (payload == nullptr) {
            resource = OpenResourceStream(kPayloadResourceType, kPayloadResourceId, ResourceModule());
            payload = &resource;
        }
        // This run's view of the folders users can write: links there are refused, written
        // files are journalled with their identity, and an installation folder created outside
        // the program folders gets their access list.
        UninstallLog& log = state_.uninstallLog;
        Win32FileSystem systemFiles;
        Win32FileSystem& fileSystem = fileSystem_ != nullptr ? *fileSystem_ : systemFiles;
        LinkGuard guard(fileSystem);
        fileSystem.SetCreatedFileListener(
            [&log](const std::wstring& path, const FileIdentity& identity) { log.NoteWrittenFile(path, identity); });
        log.SetPathCheck([&guard](const std::wstring& path) { return guard.Allows(path); });
        std::optional<ProgramFilesChildDescriptor> installFolderSecurity;
        // Folder security is set only when the install folder does not exist yet and lies outside
        // the program folders; an existing folder keeps its own access list.
        if (!IsFolder(state_.installFolder) && !InsideProgramFiles(state_.installFolder)) {
            try {
                installFolderSecurity.emplace();
                log.SetCreatedFolderSecurity(state_.installFolder, installFolderSecurity->get());
            } catch (const HResultError&) {
                installFolderSecurity.reset();  // created as the system would, as before
            }
        }
        // Declared after guard and installFolderSecurity, so it runs before they are destroyed and
        // the uninstall log, which outlives this block, holds no reference to them.
        const ScopeExit endOfRun([&log] {
            log.SetPathCheck(nullptr);
            log.SetCreatedFolderSecurity(std::wstring(), nullptr);
        });

        UninstallLogRuleHost host(state_.uninstallLog, &guard);
        SweeperList temporaryFiles(sweeper);
        FileRules rules(state_.installMode, host, temporaryFiles, paths_);
        // Each notification is observed and then followed by a message pump, so the window keeps
        // answering during extraction; the observer's answer decides whether the extraction goes
        // on, skips the entry or stops.
        const PayloadObserver observer = [&](notification event) {
            const notification::result answer = Observe(event, *payload, rules);
            PumpMessages();
            return answer;
        };
        fileSystem.SetPause([](DWORD milliseconds) { WaitPumpingMessages(nullptr, milliseconds); });
        Step(InstallStep::extraction);
        // A failed extraction rolls back everything journalled so far and ends the run with false;
        // no later step runs.
        if (!ExtractPayload(*payload, state_.installFolder, samplesFolder, state_.tempFolder, observer, fileSystem,
                            &guard)) {
            state_.uninstallLog.Rollback();
            return false;
        }
    }

    Step(InstallStep::readOnlyMarking);
    // A file whose attributes cannot be read is left alone, and a failure to set the read-only
    // flag is not reported.
    for (const std::wstring* path : {&paths_.mainExePath, &paths_.uninstallerPath}) {
        const DWORD attributes = GetFileAttributesW(path->c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(path->c_str(), attributes | FILE_ATTRIBUTE_READONLY);
    }

    Step(InstallStep::shortcuts);
    CreateShortcuts();
    Step(InstallStep::registry);
    // The registry step only writes its line's title; RunRegistration closes that same line, so it
    // reads OK only when both the key and the registration succeeded.
    const bool registryOk = TryWriteUninstallKey();
    Step(InstallStep::registration);
    RunRegistration(registryOk);
    Step(InstallStep::logFile);
    WriteLogFile();

    SetStatus(FormatCatalogueText(IDS_CLICK_CONTINUE, CatalogueText(IDS_NEXT)));
    return true;
}

void InstallSequence::CreateShortcuts() {
    // With neither shortcut requested the step writes no line at all.
    if (!state_.createMenuShortcut && !state_.createDesktopShortcut) return;
    UninstallLog& log = state_.uninstallLog;
    bool ok = true;
    const std::wstring text = CatalogueText(IDS_CREATING_SHORTCUTS);
    SetStatus(text);
    AppendLog(text);
    // Each recorded shortcut is closed in the uninstall log, with its path only when creation
    // succeeded; any failure turns the whole line to Failed.
    const auto finish = [&](bool created, const std::wstring& createdPath) {
        if (!created) ok = false;
        log.CompleteLast(created, created ? createdPath : std::wstring());
    };
    std::wstring createdPath;
    if (state_.createMenuShortcut) {
        log.RecordShortcut(UninstallLog::MenuProgram, state_.startMenuFolder);
        const bool created =
            CreateShortcut(paths_.mainExePath, state_.startMenuFolder, ProductDisplayName(true), &createdPath);
        finish(created, createdPath);
    }
    // The uninstall shortcut goes into the same start menu folder, named from the catalogue with
    // the product name without version.
    if (state_.createMenuShortcut) {
        log.RecordShortcut(UninstallLog::Uninstall, state_.startMenuFolder);
        const std::wstring name = FormatCatalogueText(IDS_UNINSTALL_SHORTCUT, ProductDisplayName(false));
        finish(CreateShortcut(paths_.uninstallerPath, state_.startMenuFolder, name, &createdPath), createdPath);
    }
    if (state_.createDesktopShortcut) {
        // The all-users desktop is tried first, then the user's own.
        std::wstring desktop = TryShellFolderPath(CSIDL_COMMON_DESKTOPDIRECTORY);
        if (desktop.empty()) desktop = TryShellFolderPath(CSIDL_DESKTOPDIRECTORY);
        if (desktop.empty()) {
            ok = false;  // no desktop folder at all: the shortcut counts as failed
        } else {
            log.RecordShortcut(UninstallLog::Desktop, desktop);
            finish(CreateShortcut(paths_.mainExePath, desktop, ProductDisplayName(true), &createdPath), createdPath);
        }
    }
    EndLine(ok);
}

bool InstallSequence::TryWriteUninstallKey() {
    const std::wstring text = CatalogueText(IDS_WRITING_REGISTRY);
    SetStatus(text);
    AppendLog(text);

    // Failing to open the Uninstall root or to create the product key ends the step before any
    // uninstall record is made.
    const UniqueHKey uninstall = OpenKeyForWritingNoThrow(HKEY_LOCAL_MACHINE, kUninstallRootKey);
    if (!uninstall) return false;
    bool existed = false;
    UniqueHKey product = CreateKeyNoThrow(uninstall.get(), ProductKey(), &existed);
    if (!product) return false;
    // An already existing product key is passed to the log, a newly created one as null.
    state_.uninstallLog.RecordUninstallKey(existed ? product.get() : nullptr);

    const std::wstring web = product::kPublisherWebAddress;
    const bool nameWritten = TryWriteRegistryString(product.get(), L"DisplayName", ProductDisplayName(true));
    // In quotes, as the system's program list expects: unquoted, a path with spaces below a folder
    // that users can write could start a program planted at its first space.
    const bool uninstallWritten =
        TryWriteRegistryString(product.get(), L"UninstallString", L"\"" + paths_.uninstallerPath + L"\"");
    TryWriteRegistryString(product.get(), L"DisplayIcon", paths_.mainExePath + L",0");
    TryWriteRegistryString(product.get(), L"DisplayVersion", product::kVersionText);
    TryWriteRegistryString(product.get(), L"Publisher", product::kPublisher);
    TryWriteRegistryString(product.get(), L"URLInfoAbout", web);
    TryWriteRegistryString(product.get(), L"HelpLink", web);
    TryWriteRegistryString(product.get(), L"URLUpdateInfo", web);
    TryWriteRegistryString(product.get(), L"HelpTelephone", product::kPublisherTelephone);
    TryWriteRegistryDword(product.get(), L"NoModify", 1);
    TryWriteRegistryDword(product.get(), L"NoRepair", 1);
    TryWriteRegistryDword(product.get(), L"KvLanguage", static_cast<DWORD>(CurrentLanguage()));
    // Only the display name and the quoted uninstall string decide the step; the other values are
    // written without checking.
    const bool registryOk = nameWritten && uninstallWritten;
    product.reset();
    state_.uninstallLog.CompleteLast(registryOk);
    return registryOk;
}

void InstallSequence::RunRegistration(bool registryOk) {
    UninstallLog& log = state_.uninstallLog;
    // The classes-root record is opened before the program runs and completed with the
    // registration's outcome in either branch.
    log.RecordClassesRoot();

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNOACTIVATE;
    std::wstring command = RegistrationCommandLine(QuotedPath(paths_.mainExePath), state_.updateFromVersion);
    const std::wstring directory = path_text::Parent(paths_.mainExePath);

    // The instance mutex is released for the registration run and taken again in both branches
    // once the wait is over or the start failed.
    state_.instanceMutex.ReleaseForRegistration();
    PROCESS_INFORMATION process = {};
    bool runOk = false;
    // The program starts at high priority without taking focus, in the main executable's folder,
    // or the installer's current folder when that path has no parent.
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, HIGH_PRIORITY_CLASS, nullptr,
                       directory.empty() ? nullptr : directory.c_str(), &startup, &process)) {
        const UniqueHandle processHandle(process.hProcess);
        const UniqueHandle threadHandle(process.hThread);
        // The window answers while the program runs: it may broadcast messages to every window.
        const bool ended = WaitPumpingMessages(processHandle.get(), registrationTimeLimit_);
        DWORD exitCode = 0;
        // An exit code that cannot be read counts as 0, which is not the success code, so the step
        // fails.
        if (!ended || !GetExitCodeProcess(processHandle.get(), &exitCode)) exitCode = 0;  // past the limit: left running
        state_.instanceMutex.TryAcquire();
        // Compared as signed, since the success code is negative.
        const bool registered = static_cast<std::int32_t>(exitCode) == kRegistrationSuccess;
        runOk = registryOk && registered;
        log.CompleteLast(registered);
        if (registered) {
            ui::CWaitCursor waitCursor;
            // Shells are told that file associations changed only after a successful registration.
            SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_FLUSH, nullptr, nullptr);
        }
    } else {
        log.CompleteLast(false);
        state_.instanceMutex.TryAcquire();
    }
    EndLine(runOk);
}

void InstallSequence::WriteLogFile() {
    const std::wstring text = CatalogueText(IDS_WRITING_INSTALL_DATA);
    SetStatus(text);
    AppendLog(text);
    bool ok = false;
    const std::wstring folder = path_text::Parent(paths_.uninstallerPath);
    // The log file name is appended to the uninstaller's folder in a MAX_PATH buffer; an empty or
    // too long folder, or an append that overflows, fails the step without committing.
    if (!folder.empty() && folder.size() < MAX_PATH) {
        wchar_t path[MAX_PATH] = {};
        folder.copy(path, folder.size());
        if (PathAppendW(path, kUninstallLogFileName)) {
            committed_ = true;  // from here on nothing can be undone: WriteAndCommit deletes the backups
            ok = state_.uninstallLog.WriteAndCommit(path, state_.installFolder, state_.startMenuFolder);
        }
    }
    EndLine(ok);
}

}  // namespace sv
