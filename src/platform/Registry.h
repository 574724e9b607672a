// The registry: the reads of start-up (OpenRegistryKey, ReadRegistryString, which raise
// RegistryError), and the writes of the installation and its journal (the NoThrow and Try
// functions, which answer and never raise).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <system_error>

#include "platform/UniqueHandle.h"

namespace sv {

// A registry failure other than a missing key or value.
class RegistryError : public std::system_error {
public:
    RegistryError(LSTATUS status, const char* what);
};

// Opens root\path with MAXIMUM_ALLOWED. A missing key gives an empty handle; other failures
// raise RegistryError.
UniqueHKey OpenRegistryKey(HKEY root, const std::wstring& path);

// Tests make OpenRegistryKey fail: the hook answers ERROR_SUCCESS to let the real call go ahead,
// or the status the call is to fail with. An empty hook restores the real calls.
using RegistryOpenHook = std::function<LSTATUS(HKEY root, const std::wstring& path)>;
void SetRegistryOpenHook(RegistryOpenHook hook);

// Reads a REG_SZ or REG_EXPAND_SZ value (not expanded). The stored byte count must be even and
// the text must end with a NUL; `out` then receives the text without it. A missing value, another
// type or malformed data give false; other failures raise RegistryError.
bool ReadRegistryString(HKEY key, const wchar_t* name, std::wstring& out);

// Opens root\path with every access; an empty handle on any failure.
UniqueHKey OpenKeyForWritingNoThrow(HKEY root, const std::wstring& path);
// Creates root\path (non-volatile, every access) or opens it when it is there; existed then tells
// which. An empty handle on failure.
UniqueHKey CreateKeyNoThrow(HKEY root, const std::wstring& path, bool* existed = nullptr);

// Writes a REG_SZ value (with its terminating NUL) or a REG_DWORD value. True when written.
bool TryWriteRegistryString(HKEY key, const wchar_t* name, const std::wstring& value);
bool TryWriteRegistryDword(HKEY key, const wchar_t* name, DWORD value);

// Saves the tree of key to file, which must not exist (RegSaveKeyW). Needs SeBackupPrivilege
// enabled. True when saved.
bool TrySaveRegistryKey(HKEY key, const std::wstring& file);

// Replaces the tree of key `subKey` under `parent` (created when missing) by the tree saved in
// `hiveFile` by TrySaveRegistryKey: loaded as a temporary hive under HKEY_USERS, copied, unloaded.
// Needs SeBackupPrivilege and SeRestorePrivilege enabled. True when copied.
bool TryRestoreRegistryKey(HKEY parent, const std::wstring& subKey, const std::wstring& hiveFile);

// Deletes `subKey` of `parent` with everything below it. True when deleted.
bool TryDeleteRegistryTree(HKEY parent, const std::wstring& subKey);

}  // namespace sv
