// The installation run: the one operation that changes the machine.
//
// It writes its status line, log lines and progress to the page it is given (InstallPage). Runs
// synchronously on the user-interface thread and pumps the thread's messages after every payload
// notification.
#pragma once

#include <windows.h>

#include <functional>
#include <istream>
#include <string>
#include <system_error>

#include "app/InstallerState.h"
#include "install/InstallPage.h"
#include "install/MessagePump.h"
#include "payload/Notification.h"
#include "payload/FileRules.h"
#include "payload/Win32FileSystem.h"

namespace sv {

// How long the registration run of the installed program is waited for. The program registers
// file types and ends within seconds; one that is still running after five minutes is taken to
// hang (or to wait for an answer nobody gives), and the installation must not wait for it forever:
// the step fails, the program is left running, and the installation goes on.
inline constexpr DWORD kRegistrationTimeLimit = 5 * 60 * 1000;

// The steps of a run, in their order, as a test's step probe sees them.
enum class InstallStep { temporaryFolder, extraction, readOnlyMarking, shortcuts, registry, registration, logFile };

class InstallSequence {
public:
    InstallSequence(InstallPage& page, InstallerState& state) : page_(page), state_(state) {}

    // The whole run: temporary folder, extraction with rollback on failure, read-only marking,
    // shortcuts, the Uninstall key and the registration run, Uninstall.ulog. True when the run
    // reached its end (later steps may have shown "Failed"); false when the temporary folder
    // cannot be named or the extraction failed (everything journalled is then rolled back).
    bool DoInstall();

    // Destination paths of the last main executable and uninstaller extracted by the last run.
    const std::wstring& MainExePath() const { return paths_.mainExePath; }
    const std::wstring& UninstallerPath() const { return paths_.uninstallerPath; }

    // Where the payload comes from; by default the program's own payload resource (IDR_PAYLOAD).
    void SetPayloadStream(std::istream* stream) { payload_ = stream; }

    // --- seams of the fault tests ---------------------------------------------------------------
    // The extraction's file system (a test's faults on the Win32 one); either way, its pause
    // before a checksum retry pumps the thread's messages.
    void SetFileSystem(Win32FileSystem* fileSystem) { fileSystem_ = fileSystem; }
    // Called as each step begins; may raise, as an unexpected error inside that step would.
    using StepProbe = std::function<void(InstallStep)>;
    void SetStepProbe(StepProbe probe) { probe_ = std::move(probe); }
    void SetRegistrationTimeLimit(DWORD milliseconds) { registrationTimeLimit_ = milliseconds; }

private:
    bool RunSteps();
    void Step(InstallStep step) const {
        if (probe_) probe_(step);
    }
    notification::result Observe(const notification& event, std::istream& payload, FileRules& rules);
    void AppendLog(const std::wstring& text, bool heading = false);
    void SetStatus(const std::wstring& text) const;
    void EndLine(bool ok);
    void CreateShortcuts();
    bool TryWriteUninstallKey();
    void RunRegistration(bool registryOk);
    void WriteLogFile();

    InstallPage& page_;
    InstallerState& state_;
    InstalledPaths paths_;
    std::istream* payload_ = nullptr;
    Win32FileSystem* fileSystem_ = nullptr;
    StepProbe probe_;
    DWORD registrationTimeLimit_ = kRegistrationTimeLimit;
    bool lineOpen_ = false;   // the log's last line waits for its "OK" or "Failed"
    bool committed_ = false;  // Uninstall.ulog was written: the run can no longer be undone
};

// Code text of a failure in message 1121: "1:%08X" for system errors, "2:%08X" for the runtime's
// errno values, the decimal code of the payload reader's category, "7" otherwise.
std::wstring FailureCodeText(const std::error_code& code);

}  // namespace sv
