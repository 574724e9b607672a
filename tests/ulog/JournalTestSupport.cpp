/*
 * Implements the journal sandboxes and file helpers. UninstallKeySandbox hands its key path below
 * the Uninstall root to RegistrySandbox, and WriteBytes and Exists give tests raw file contents
 * and existence.
 */
#include "JournalTestSupport.h"

#include <gtest/gtest.h>

#include "ulog/UninstallLog.h"

namespace sv::test {
namespace {

std::wstring UninstallKeyOf(const std::wstring& name) { return std::wstring(kUninstallRootKey) + L"\\" + name; }

}  // namespace

UninstallKeySandbox::UninstallKeySandbox(std::wstring name)
    : RegistrySandbox({UninstallKeyOf(name)}), name_(std::move(name)) {}

std::wstring UninstallKeySandbox::fullPath() const { return UninstallKeyOf(name_); }

void WriteBytes(const std::wstring& path, const std::string& bytes, DWORD attributes) {
    // Clears the attributes first so a read-only file from an earlier write can be overwritten.
    // The wanted attributes are set only after the write.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << Narrow(path);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    // Checked after CloseHandle, so a short write fails the test without leaving the file open.
    ASSERT_EQ(written, bytes.size());
    SetFileAttributesW(path.c_str(), attributes);
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace sv::test
