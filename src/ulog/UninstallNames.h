// Where an installation is listed for the system and for the uninstaller: the product's key below
// the system's Uninstall key, and the log file beside the uninstaller.
#pragma once

#include <string>

namespace sv {

// The system's Uninstall key, below HKEY_LOCAL_MACHINE.
inline constexpr wchar_t kUninstallRootKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// The HKEY_LOCAL_MACHINE path of a product's key ("Sarvelio 6") below the Uninstall key.
inline std::wstring UninstallKeyPath(const std::wstring& productKey) {
    return std::wstring(kUninstallRootKey) + L"\\" + productKey;
}

// The log file the uninstaller reads, in the folder of the uninstaller.
inline constexpr wchar_t kUninstallLogFileName[] = L"Uninstall.ulog";

}  // namespace sv
