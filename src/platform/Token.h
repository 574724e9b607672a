// What the process's token says and allows: membership of the administrators group, and switching
// a privilege on and off (for one scope with PrivilegeScope).
//
// Every security function is reached through the late-binding resolver (AdvapiResolver.h).
// The functions here catch every HResultError and answer true/false.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <vector>

namespace sv {

// True when the calling thread's user is an effective member of the administrators group
// (CheckTokenMembership; when that fails, an access check against an administrators-only
// descriptor).
bool IsAdministrator() noexcept;

// IsAdministrator's second method: impersonate the process on this thread and run an access check
// of the thread's token against a descriptor that grants access to administrators only.
bool IsAdministratorByAccessCheck() noexcept;

// Enables or disables a privilege of the process token ("SeBackupPrivilege", ...). True when the
// privilege was changed as asked; false for an unknown privilege or one the token does not hold.
bool SetPrivilege(const wchar_t* name, bool enable) noexcept;

// Enables privileges for one scope and disables them at its end (SetPrivilege; a privilege the
// token does not hold is left as it is).
class PrivilegeScope {
public:
    explicit PrivilegeScope(std::initializer_list<const wchar_t*> names);
    ~PrivilegeScope();
    PrivilegeScope(const PrivilegeScope&) = delete;
    PrivilegeScope& operator=(const PrivilegeScope&) = delete;

private:
    std::vector<const wchar_t*> names_;
};

}  // namespace sv
