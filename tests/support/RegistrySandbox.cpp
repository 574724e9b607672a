#include "support/RegistrySandbox.h"

#include <utility>

namespace sv::test {

void RegistrySandbox::Clean(const std::vector<std::wstring>& keys) {
    for (const std::wstring& key : keys) {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());  // where the tree's removal left the key itself
    }
}

RegistrySandbox::RegistrySandbox(std::vector<std::wstring> keys) : keys_(std::move(keys)) { Clean(keys_); }

RegistrySandbox::~RegistrySandbox() { Clean(keys_); }

}  // namespace sv::test
