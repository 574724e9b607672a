/*
 * Builds the system folder's full path to version.dll by hand, loads that library at most once
 * through a function-local static, and looks up each of the three exports on the first call of its
 * wrapper, keeping the result in the wrapper's own static pointer. A failed load or lookup is
 * cached as null and is not retried, so every later call of that wrapper answers 0 or FALSE at
 * once.
 */
#include "platform/VersionResolver.h"

#include <cwchar>

namespace sv {

HMODULE TryLoadSystemFolderLibrary(const wchar_t* name) noexcept {
    wchar_t path[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(path, MAX_PATH);
    // GetSystemDirectoryW returns 0 on failure and the needed size when the buffer is too small,
    // so one check catches both; it also leaves room for the backslash, the name and the
    // terminator. Example: a 19-character folder plus "version.dll" needs 19 + 1 + 11 = 31 <
    // MAX_PATH.
    if (length == 0 || length + 1 + std::wcslen(name) >= MAX_PATH) {
        ::SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Overwrites the folder's terminator; wcscpy writes the new one after the name.
    path[length] = L'\\';
    std::wcscpy(path + length + 1, name);
    HMODULE module = ::LoadLibraryExW(path, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Systems without the search flags reject them as an invalid parameter.
    if (!module && ::GetLastError() == ERROR_INVALID_PARAMETER) module = ::LoadLibraryExW(path, nullptr, 0);
    return module;
}

namespace version {
namespace {

// Function is the platform's declaration's type, taken with decltype: naming the function itself
// would import it.
template <typename Function>
Function Resolve(const char* exportName) noexcept {
    HMODULE library = Library();
    if (!library) {
        ::SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    const FARPROC entry = ::GetProcAddress(library, exportName);
    if (!entry) ::SetLastError(ERROR_PROC_NOT_FOUND);
    // A null FARPROC casts to a null function pointer, which the wrappers test before calling.
    return reinterpret_cast<Function>(entry);
}

}  // namespace

HMODULE Library() noexcept {
    // The static is initialised once, and a null result is kept too, so a failed load is never
    // attempted again.
    static const HMODULE library = TryLoadSystemFolderLibrary(L"version.dll");
    return library;
}

DWORD GetFileVersionInfoSize(const wchar_t* path, DWORD* handle) noexcept {
    static const auto entry = Resolve<decltype(&::GetFileVersionInfoSizeW)>("GetFileVersionInfoSizeW");
    return entry ? entry(path, handle) : 0;
}

BOOL GetFileVersionInfo(const wchar_t* path, DWORD handle, DWORD size, void* data) noexcept {
    static const auto entry = Resolve<decltype(&::GetFileVersionInfoW)>("GetFileVersionInfoW");
    return entry ? entry(path, handle, size, data) : FALSE;
}

BOOL VerQueryValue(const void* block, const wchar_t* subBlock, void** buffer, UINT* length) noexcept {
    static const auto entry = Resolve<decltype(&::VerQueryValueW)>("VerQueryValueW");
    return entry ? entry(block, subBlock, buffer, length) : FALSE;
}

}  // namespace version
}  // namespace sv
