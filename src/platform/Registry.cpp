/*
 * Wraps the registry calls the installer makes. OpenRegistryKey and ReadRegistryString turn a
 * missing key or value into an empty result and raise RegistryError otherwise, while the write,
 * save, restore and delete helpers answer a bool. OpenRegistryKey first consults a process-wide
 * test hook.
 */
#include "platform/Registry.h"

#include <cstring>
#include <string>
#include <vector>

namespace sv {
namespace {
// Constructed on first call, so it is ready whichever of SetRegistryOpenHook or OpenRegistryKey
// runs first, and shared by the whole process.
RegistryOpenHook& OpenHook() {
    static RegistryOpenHook hook;
    return hook;
}
}  // namespace

void SetRegistryOpenHook(RegistryOpenHook hook) { OpenHook() = std::move(hook); }

RegistryError::RegistryError(LSTATUS status, const char* what)
    : std::system_error(static_cast<int>(status), std::system_category(), what) {}

UniqueHKey OpenRegistryKey(HKEY root, const std::wstring& path) {
    UniqueHKey key;
    // A hook status other than ERROR_SUCCESS stands in for the real call's result:
    // ERROR_FILE_NOT_FOUND gives an empty handle, any other code raises as a RegOpenKeyExW
    // failure.
    LSTATUS status = OpenHook() ? OpenHook()(root, path) : ERROR_SUCCESS;
    if (status == ERROR_SUCCESS) status = RegOpenKeyExW(root, path.c_str(), 0, MAXIMUM_ALLOWED, key.put());
    if (status == ERROR_FILE_NOT_FOUND) return {};
    if (status != ERROR_SUCCESS) throw RegistryError(status, "RegOpenKeyExW");
    return key;
}

bool ReadRegistryString(HKEY key, const wchar_t* name, std::wstring& out) {
    DWORD type = 0;
    DWORD size = 0;
    LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
    std::vector<BYTE> data;
    // The value may grow between the two queries: ask again until it fits.
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
        data.resize(size);
        status = RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
        if (status == ERROR_SUCCESS) break;
    }
    if (status == ERROR_FILE_NOT_FOUND) return false;
    if (status != ERROR_SUCCESS) throw RegistryError(status, "RegQueryValueExW");
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    // Example: "ab" stored with its NUL is 6 bytes, 3 units ending in NUL, so out becomes "ab"; an
    // odd count, 0 bytes or 4 bytes without a NUL answer false.
    if (size % 2 != 0 || size < sizeof(wchar_t)) return false;
    const std::size_t units = size / sizeof(wchar_t);
    std::wstring text(units, L'\0');
    std::memcpy(text.data(), data.data(), size);
    if (text.back() != L'\0') return false;
    text.pop_back();
    out = std::move(text);
    return true;
}

UniqueHKey OpenKeyForWritingNoThrow(HKEY root, const std::wstring& path) {
    UniqueHKey key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS) return {};
    return key;
}

UniqueHKey CreateKeyNoThrow(HKEY root, const std::wstring& path, bool* existed) {
    UniqueHKey key;
    DWORD disposition = 0;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.put(),
                        &disposition) != ERROR_SUCCESS)
        return {};
    if (existed != nullptr) *existed = disposition == REG_OPENED_EXISTING_KEY;
    return key;
}

bool TryWriteRegistryString(HKEY key, const wchar_t* name, const std::wstring& value) {
    // The length counts the terminating NUL: "ab" is written as (2 + 1) * 2 = 6 bytes.
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool TryWriteRegistryDword(HKEY key, const wchar_t* name, DWORD value) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

bool TrySaveRegistryKey(HKEY key, const std::wstring& file) {
    return RegSaveKeyW(key, file.c_str(), nullptr) == ERROR_SUCCESS;
}

bool TryRestoreRegistryKey(HKEY parent, const std::wstring& subKey, const std::wstring& hiveFile) {
    // The process id and a counter give each load its own hive name under HKEY_USERS, so repeated
    // restores do not collide.
    static unsigned loads = 0;
    const std::wstring hive =
        L"SvRestore_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++loads);
    if (RegLoadKeyW(HKEY_USERS, hive.c_str(), hiveFile.c_str()) != ERROR_SUCCESS) return false;
    bool copied = false;
    {
        // source and target live only in this block, so both are closed before RegUnLoadKeyW,
        // which cannot unload a hive with an open key.
        UniqueHKey source;
        if (RegOpenKeyExW(HKEY_USERS, hive.c_str(), 0, KEY_READ, source.put()) == ERROR_SUCCESS) {
            if (const UniqueHKey target = CreateKeyNoThrow(parent, subKey)) {
                // A null subkey empties target of its subkeys and values but keeps the key, so the
                // copy replaces the old tree instead of merging; an already empty key counts as
                // cleared.
                const LSTATUS cleared = RegDeleteTreeW(target.get(), nullptr);
                copied = (cleared == ERROR_SUCCESS || cleared == ERROR_FILE_NOT_FOUND) &&
                         RegCopyTreeW(source.get(), nullptr, target.get()) == ERROR_SUCCESS;
            }
        }
    }
    RegUnLoadKeyW(HKEY_USERS, hive.c_str());
    return copied;
}

bool TryDeleteRegistryTree(HKEY parent, const std::wstring& subKey) {
    return RegDeleteTreeW(parent, subKey.c_str()) == ERROR_SUCCESS;
}

}  // namespace sv
