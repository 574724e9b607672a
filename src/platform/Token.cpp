/*
 * Answers questions about the process's token through the advapi resolver. IsAdministrator asks
 * CheckTokenMembership and, when that raises, falls back to IsAdministratorByAccessCheck, which
 * impersonates the process on this thread and tests the thread's token against a descriptor that
 * admits only administrators. SetPrivilege changes one privilege in two AdjustPrivileges passes,
 * first reading its state and then writing it back with the enabled bit changed. PrivilegeScope
 * calls SetPrivilege to enable its names on construction and to disable them on destruction.
 */
#include "platform/Token.h"

#include "platform/AdvapiResolver.h"
#include "platform/SecurityDescriptor.h"
#include "platform/UniqueHandle.h"

namespace sv {
namespace {

using advapi::Call;
using advapi::Fn;
using advapi::Get;

// The access mask the access-check method asks for and the generic mapping it uses.
constexpr DWORD kAccessRead = 1;
constexpr DWORD kAccessWrite = 2;
// The DACL grants administrators kAccessAll (3), but the check asks only for kAccessRead (1), so
// the administrators entry alone decides the answer.
constexpr DWORD kAccessAll = kAccessRead | kAccessWrite;

}  // namespace

// ---- IsAdministrator -----------------------------------------------------------------------------

bool IsAdministratorByAccessCheck() noexcept {
    // Records whether ImpersonateSelf succeeded, so that RevertToSelf runs only then, even when a
    // later step throws.
    bool impersonating = false;
    bool granted = false;
    try {
        Call<Fn::ImpersonateSelf>(SecurityImpersonation);
        impersonating = true;

        UniqueHandle token;
        try {
            // ERROR_NO_TOKEN makes the code fall back to the process token; any other failure
            // reaches the outer catch and answers false.
            Call<Fn::OpenThreadToken>(::GetCurrentThread(), static_cast<DWORD>(TOKEN_QUERY), FALSE,
                                      token.put());
        } catch (const HResultError& error) {
            if (error.code() != HResultFromWin32(ERROR_NO_TOKEN)) throw;
            Call<Fn::OpenProcessToken>(::GetCurrentProcess(), static_cast<DWORD>(TOKEN_QUERY),
                                       token.put());
        }

        const WellKnownSid administrators(WellKnownGroup::Administrators);
        // Sized for the ACL header plus exactly one access-allowed entry carrying the
        // administrators SID.
        AclBuffer dacl(sizeof(ACL) + kAceFixedPart + administrators.length());
        Call<Fn::AddAccessAllowedAce>(dacl.get(), static_cast<DWORD>(ACL_REVISION), kAccessAll,
                                      administrators.get());
        SecurityDescriptor descriptor;
        // AccessCheck needs an owner and a group in the descriptor as well as the DACL.
        descriptor.SetOwner(administrators.get());
        descriptor.SetGroup(administrators.get());
        descriptor.SetDacl(dacl.get());

        // An invalid descriptor skips the check and leaves granted false.
        if (Get<Fn::IsValidSecurityDescriptor>()(descriptor.get())) {
            GENERIC_MAPPING mapping{kAccessRead, kAccessWrite, 0, kAccessAll};
            PRIVILEGE_SET privileges{};
            DWORD privilegesLength = sizeof(privileges);
            DWORD grantedAccess = 0;
            BOOL accessStatus = FALSE;
            // AccessCheck takes an impersonation token, which is why the thread impersonates
            // before opening its token.
            Call<Fn::AccessCheck>(descriptor.get(), token.get(), kAccessRead, &mapping, &privileges,
                                  &privilegesLength, &grantedAccess, &accessStatus);
            granted = accessStatus != FALSE;
        }
    } catch (const HResultError&) {
        granted = false;
    }
    // Runs after the try on both paths; a failure to revert is swallowed because the function is
    // noexcept.
    if (impersonating) {
        try {
            Call<Fn::RevertToSelf>();
        } catch (const HResultError&) {
        }
    }
    return granted;
}

bool IsAdministrator() noexcept {
    try {
        const WellKnownSid administrators(WellKnownGroup::Administrators);
        BOOL member = FALSE;
        // A null token means the calling thread's own token, whether or not it is impersonating.
        Call<Fn::CheckTokenMembership>(nullptr, administrators.get(), &member);
        return member != FALSE;
    } catch (const HResultError&) {
        return IsAdministratorByAccessCheck();
    }
}

// ---- SetPrivilege --------------------------------------------------------------------------------

namespace {

// AdjustTokenPrivileges reports "not all assigned" as success with a last error: only a success
// with a last error of 0 counts.
void AdjustPrivileges(HANDLE token, TOKEN_PRIVILEGES* state, DWORD stateLength,
                      TOKEN_PRIVILEGES* previous, DWORD* previousLength) {
    // The last error is cleared first so that a value left over from an earlier call cannot fail
    // an adjustment that succeeded.
    const auto adjust = Get<Fn::AdjustTokenPrivileges>();
    ::SetLastError(ERROR_SUCCESS);
    const BOOL ok = adjust(token, FALSE, state, stateLength, previous, previousLength);
    const DWORD error = ::GetLastError();
    if (!ok || error != ERROR_SUCCESS) RaiseHResult(HResultFromWin32(error));
}

}  // namespace

bool SetPrivilege(const wchar_t* name, bool enable) noexcept {
    try {
        UniqueHandle token;
        Call<Fn::OpenProcessToken>(::GetCurrentProcess(),
                                   static_cast<DWORD>(TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY), token.put());
        LUID luid{};
        Call<Fn::LookupPrivilegeValueW>(nullptr, name, &luid);

        // First adjustment: attributes 0, reading the privilege's previous state.
        TOKEN_PRIVILEGES state{};
        state.PrivilegeCount = 1;
        state.Privileges[0].Luid = luid;
        state.Privileges[0].Attributes = 0;
        TOKEN_PRIVILEGES previous{};
        DWORD previousLength = 0;
        // The length is that of the buffer receiving previous, which has room for one entry. A
        // privilege the token lacks fails here with ERROR_NOT_ALL_ASSIGNED, and SetPrivilege
        // answers false.
        AdjustPrivileges(token.get(), &state, sizeof(previous), &previous, &previousLength);

        // Second adjustment: the previous state with the enabled bit set or cleared.
        previous.PrivilegeCount = 1;
        // The count and LUID are written again so the second call names this privilege whatever
        // the first wrote back; only the attributes are taken from previous.
        previous.Privileges[0].Luid = luid;
        // Other attribute bits survive: for example, ENABLED_BY_DEFAULT (1) with enable true
        // becomes 3.
        if (enable)
            previous.Privileges[0].Attributes |= SE_PRIVILEGE_ENABLED;
        else
            previous.Privileges[0].Attributes &= ~static_cast<DWORD>(SE_PRIVILEGE_ENABLED);
        AdjustPrivileges(token.get(), &previous, previousLength, nullptr, nullptr);
        return true;
    } catch (const HResultError&) {
        return false;
    }
}

PrivilegeScope::PrivilegeScope(std::initializer_list<const wchar_t*> names) : names_(names) {
    // The result is ignored, so an unheld privilege is simply left unchanged.
    for (const wchar_t* name : names_) SetPrivilege(name, true);
}

PrivilegeScope::~PrivilegeScope() {
    // Disables every listed privilege, even one that was already enabled before the scope began.
    for (const wchar_t* name : names_) SetPrivilege(name, false);
}

}  // namespace sv
