/*
 * Helpers shared by the platform tests: collision-free kernel object names, a helper program
 * started as a child process, text renderings of ACL entries so that DACLs compare as string
 * vectors, and a scope object that makes chosen advapi32 exports look absent.
 * MissingAdvapiFunctions and LookUpUnlessMissing share one file-level name list. The constructor
 * fills that list before it installs the look-up hook, and the destructor empties it and removes
 * the hook. Only one such object can be in effect at a time.
 */
#include "PlatformTestSupport.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <cstdio>

#include "platform/AdvapiResolver.h"

namespace sv::test {
namespace {

// Names the hooked look-up reports as missing. A second MissingAdvapiFunctions replaces the first
// one's list rather than adding to it.
std::vector<std::string> g_missing;

// Compares names exactly. A listed export gets nullptr, as GetProcAddress gives for an absent one,
// and every other name goes through to the real look-up.
FARPROC LookUpUnlessMissing(HMODULE module, const char* exportName) {
    for (const std::string& name : g_missing)
        if (name == exportName) return nullptr;
    return ::GetProcAddress(module, exportName);
}

}  // namespace

std::wstring UniqueName(const std::wstring& stem) {
    // With the stem "Ready" in process 1234, this gives "SvTest.<suite>.<test>.1234.Ready".
    return L"SvTest." + TestName() + L"." + std::to_wstring(::GetCurrentProcessId()) + L"." + stem;
}

std::filesystem::path ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

UniqueHandle MakeEvent(const std::wstring& name) {
    // Manual reset (TRUE) and not signalled (FALSE). If an object of that name already exists,
    // CreateEventW opens it instead of making a new one.
    return UniqueHandle(::CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
}

ChildProcess::ChildProcess(const std::wstring& arguments, const std::filesystem::path& currentDirectory) {
    const std::wstring program = (ProgramFolder() / L"sv_platform_helper.exe").wstring();
    // The program path is quoted so that spaces in the folder do not split the first argument.
    // CreateProcessW may write into the command line, so it gets the string's writable buffer.
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // An empty directory passes nullptr, so the child starts in this process's current directory.
    // On failure process_ stays empty: started() is false and the destructor does nothing.
    if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                         currentDirectory.empty() ? nullptr : currentDirectory.c_str(), &startup, &info)) {
        ::CloseHandle(info.hThread);
        process_.reset(info.hProcess);
    }
}

ChildProcess::~ChildProcess() {
    // A zero timeout only polls the process. WAIT_TIMEOUT means it is still running, and only then
    // is it killed.
    if (process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) Terminate();
}

bool ChildProcess::WaitFor(HANDLE event) {
    const HANDLE handles[] = {event, process_.get()};
    // Index 0 is the event. When both objects are signalled, the lowest index is reported, so the
    // event counts as first. The child's end returns WAIT_OBJECT_0 + 1, which gives false.
    return ::WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0;
}

DWORD ChildProcess::Wait() {
    ::WaitForSingleObject(process_.get(), INFINITE);
    // Stays 0 if GetExitCodeProcess fails.
    DWORD code = 0;
    ::GetExitCodeProcess(process_.get(), &code);
    return code;
}

// Waits until the process is gone, so a later Wait() reads exit code 99.
void ChildProcess::Terminate() {
    ::TerminateProcess(process_.get(), 99);
    ::WaitForSingleObject(process_.get(), INFINITE);
}

std::wstring SidString(PSID sid) {
    wchar_t* text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text)) return L"<invalid SID>";
    std::wstring result = text;
    ::LocalFree(text);
    return result;
}

std::vector<std::wstring> DescribeAces(PACL acl) {
    std::vector<std::wstring> lines;
    // A null ACL, which includes an absent DACL passed on by DescribeSddlDacl, gives no lines.
    if (!acl) return lines;
    ACL_SIZE_INFORMATION size{};
    ::GetAclInformation(acl, &size, sizeof(size), AclSizeInformation);
    for (DWORD i = 0; i < size.AceCount; ++i) {
        // Allowed and denied entries share this layout (header, mask, SID), so the cast reads both
        // correctly.
        ACCESS_ALLOWED_ACE* ace = nullptr;
        if (!::GetAce(acl, i, reinterpret_cast<void**>(&ace))) {
            lines.push_back(L"<unreadable entry>");
            continue;
        }
        wchar_t numbers[64];
        // The type is printed in decimal, the flags as two hex digits and the mask as eight. An
        // inheritable allow entry with FILE_ALL_ACCESS starts "0;03;001f01ff;".
        std::swprintf(numbers, 64, L"%u;%02x;%08lx;", ace->Header.AceType, ace->Header.AceFlags, ace->Mask);
        lines.push_back(numbers + SidString(&ace->SidStart));
    }
    return lines;
}

std::vector<std::wstring> DescribeSddlDacl(const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Records a non-fatal failure and returns no lines, so the caller's comparison fails as well.
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr)) {
        ADD_FAILURE() << "bad SDDL in the test table";
        return {};
    }
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    std::vector<std::wstring> lines = DescribeAces(present ? dacl : nullptr);
    ::LocalFree(descriptor);
    return lines;
}

MissingAdvapiFunctions::MissingAdvapiFunctions(std::initializer_list<const char*> names)
    : MissingAdvapiFunctions(std::vector<std::string>(names.begin(), names.end())) {}

MissingAdvapiFunctions::MissingAdvapiFunctions(const std::vector<std::string>& names) {
    g_missing = names;
    advapi::SetLookUpForTest(LookUpUnlessMissing);
}

MissingAdvapiFunctions::~MissingAdvapiFunctions() {
    g_missing.clear();
    advapi::SetLookUpForTest(nullptr);
}

}  // namespace sv::test
