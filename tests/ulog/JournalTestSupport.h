// Sandboxes of the journal tests: the tests' temporary folder (support/TempFolder.h) and a product
// key under the system's Uninstall key, removed before and after each test.
#pragma once

#include <windows.h>

#include <string>

#include "support/RegistrySandbox.h"
#include "support/TempFolder.h"
#include "support/TestText.h"

namespace sv::test {

// A product key under HKEY_LOCAL_MACHINE\...\Uninstall, absent before and after the test.
class UninstallKeySandbox : public RegistrySandbox {
public:
    explicit UninstallKeySandbox(std::wstring name);

    const std::wstring& name() const noexcept { return name_; }
    std::wstring fullPath() const;  // below HKEY_LOCAL_MACHINE

private:
    std::wstring name_;
};

void WriteBytes(const std::wstring& path, const std::string& bytes, DWORD attributes = FILE_ATTRIBUTE_NORMAL);
bool Exists(const std::wstring& path);

}  // namespace sv::test
