// Opening a file or folder to the machine's users group: GrantUsersAccess (answers true/false) and
// the descriptor it stores, UsersAccessDescriptor (raises HResultError).
//
// Every security function is reached through the late-binding resolver (AdvapiResolver.h).
#pragma once

#include <windows.h>

#include <string>

#include "platform/SecurityDescriptor.h"

namespace sv {

// Replaces whatever the object's own DACL says about the users group (S-1-5-32-545) by one
// access-allowed entry with the given mask and ACE inheritance flags, keeping every other entry
// and its order, and stores the DACL on the file or folder. True when stored.
bool GrantUsersAccess(const std::wstring& path, DWORD access, DWORD inheritance) noexcept;

// The descriptor GrantUsersAccess stores: built from the object's old security descriptor (absolute
// or self-relative, only its DACL and control bits are read). The new DACL holds the old entries in
// their order without any entry for the users group, and one access-allowed entry for the users
// group after the explicit entries that precede the first inherited entry. The old DACL's
// auto-inherited state (or else its protection) is carried over.
class UsersAccessDescriptor {
public:
    UsersAccessDescriptor(PSECURITY_DESCRIPTOR oldDescriptor, DWORD access, DWORD inheritance);
    UsersAccessDescriptor(const UsersAccessDescriptor&) = delete;
    UsersAccessDescriptor& operator=(const UsersAccessDescriptor&) = delete;

    PSECURITY_DESCRIPTOR get() const noexcept { return descriptor_.get(); }
    PACL dacl() const noexcept { return dacl_.get(); }

private:
    struct OldDacl {
        PACL acl;          // null when absent or null: no entries
        DWORD count;       // entries
        DWORD bytesInUse;  // sizeof(ACL) without a DACL
    };
    static OldDacl ReadOldDacl(PSECURITY_DESCRIPTOR oldDescriptor);
    UsersAccessDescriptor(PSECURITY_DESCRIPTOR oldDescriptor, const OldDacl& old, DWORD access,
                          DWORD inheritance);

    WellKnownSid users_;
    AclBuffer dacl_;
    SecurityDescriptor descriptor_;
};

}  // namespace sv
