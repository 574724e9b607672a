// The registry sandbox of the tests under Wine: keys of HKEY_LOCAL_MACHINE (this build's view),
// each removed with everything below it when the sandbox is made and when it ends, so that a test
// starts and ends without them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace sv::test {

class RegistrySandbox {
public:
    explicit RegistrySandbox(std::vector<std::wstring> keys);
    ~RegistrySandbox();
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;

    const std::vector<std::wstring>& Keys() const { return keys_; }
    // Removes the keys now (for a fixture that cleans between steps).
    static void Clean(const std::vector<std::wstring>& keys);

private:
    std::vector<std::wstring> keys_;
};

}  // namespace sv::test
