// What the process's token says and allows: membership of the administrators group, and switching
// a privilege on and off.
//
// Every security function is reached through the late-binding resolver (AdvapiResolver.h).
// The functions here catch every HResultError and answer true/false.
#pragma once

#include <windows.h>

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

}  // namespace sv
