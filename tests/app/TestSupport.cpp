/*
 * Helpers for the start-up tests. They locate the test folder and its fixtures, keep the publisher
 * and Uninstall keys sandboxed, write raw registry values, and read HKLM values in a chosen
 * registry view.
 */
#include "TestSupport.h"

#include <stdexcept>

#include "app/InstallerState.h"
#include "app/ProductIdentity.h"
#include "payload/PathText.h"

namespace sv::test {

std::wstring TestFolder() { return path_text::Parent(ModulePath()); }

// For example, Fixture(L"old") gives "<test folder>\\vfix_old.exe".
std::wstring Fixture(const std::wstring& name) { return TestFolder() + L"\\vfix_" + name + L".exe"; }

namespace {

// The publisher key and the Uninstall key are the keys every product sandbox saves and clears.
std::vector<std::wstring> ProductKeys() { return {L"Software\\Kavrenco", UninstallKeyPath()}; }

}  // namespace

ProductRegistrySandbox::ProductRegistrySandbox() : RegistrySandbox(ProductKeys()) {}

void ProductRegistrySandbox::Clean() { RegistrySandbox::Clean(ProductKeys()); }

void SetValue(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    // The key is created if absent; any failure to create it or set the value throws
    // std::runtime_error.
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("RegCreateKeyExW");
    const LSTATUS status = RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    // The key is closed before any throw, so a failed set leaks no handle.
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) throw std::runtime_error("RegSetValueExW");
}

void SetString(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& text) {
    // The stored size includes the terminating NUL.
    SetValue(root, path, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void SetDword(HKEY root, const std::wstring& path, const wchar_t* name, DWORD value) {
    SetValue(root, path, name, REG_DWORD, &value, sizeof value);
}

void RegisterInstalledProgram(const std::wstring& path) {
    SetString(HKEY_LOCAL_MACHINE, L"Software\\Kavrenco", L"Sarvelio 6 Path", path);
}

std::wstring MachineText(REGSAM view, const std::wstring& key, const wchar_t* name) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS)
        return L"<none>";
    wchar_t value[1024] = {};
    // One character stays unread, so the zeroed buffer keeps a terminator even when the value has
    // none.
    DWORD size = sizeof value - sizeof(wchar_t);
    DWORD type = 0;
    const LONG status = RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(opened);
    if (status != ERROR_SUCCESS) return L"<none>";
    // A DWORD comes back as its decimal text, and any other type is returned as the buffer's text.
    if (type == REG_DWORD) return std::to_wstring(*reinterpret_cast<const DWORD*>(value));
    return value;
}

}  // namespace sv::test
