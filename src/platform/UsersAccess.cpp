/*
 * Gives the users group exactly one access-allowed entry in an object's DACL. ReadOldDacl measures
 * the current DACL; the private constructor sizes a new ACL from it, copies every entry that is
 * not for the users group around the new entry, then carries the auto-inherit or protection
 * control bits across. GrantUsersAccess reads the DACL by path, builds the descriptor and writes
 * it back by path. Failures raise HResultError inside and become false only at GrantUsersAccess.
 */
#include "platform/UsersAccess.h"

#include "platform/AdvapiResolver.h"

namespace sv {
namespace {

using advapi::Call;
using advapi::Fn;
using advapi::Get;

}  // namespace

// ---- GrantUsersAccess ----------------------------------------------------------------------------

UsersAccessDescriptor::OldDacl UsersAccessDescriptor::ReadOldDacl(PSECURITY_DESCRIPTOR oldDescriptor) {
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL acl = nullptr;
    Call<Fn::GetSecurityDescriptorDacl>(oldDescriptor, &present, &acl, &defaulted);
    // An absent or null DACL counts as empty, so the new DACL holds only the users entry.
    if (!present || !acl) return {nullptr, 0, sizeof(ACL)};
    ACL_SIZE_INFORMATION size{};
    Call<Fn::GetAclInformation>(acl, &size, static_cast<DWORD>(sizeof(size)), AclSizeInformation);
    return {acl, size.AceCount, size.AclBytesInUse};
}

UsersAccessDescriptor::UsersAccessDescriptor(PSECURITY_DESCRIPTOR oldDescriptor, DWORD access,
                                             DWORD inheritance)
    : UsersAccessDescriptor(oldDescriptor, ReadOldDacl(oldDescriptor), access, inheritance) {}

UsersAccessDescriptor::UsersAccessDescriptor(PSECURITY_DESCRIPTOR oldDescriptor, const OldDacl& old,
                                             DWORD access, DWORD inheritance)
    : users_(WellKnownGroup::Users), dacl_(old.bytesInUse + kAceFixedPart + users_.length()) {
    const DWORD usersLength = users_.length();
    const auto addUsersEntry = [&] {
        // The Ex function is needed only to set inheritance flags; without it, or with inheritance
        // 0, the entry is added with no flags.
        const auto addEx = inheritance != 0 ? advapi::GetIfExported<Fn::AddAccessAllowedAceEx>() : nullptr;
        if (addEx) {
            if (!addEx(dacl_.get(), ACL_REVISION, inheritance, access, users_.get())) RaiseLastError();
        } else {
            Call<Fn::AddAccessAllowedAce>(dacl_.get(), static_cast<DWORD>(ACL_REVISION), access,
                                          users_.get());
        }
    };
    const auto isUsersEntry = [&](ACE_HEADER* ace) {
        // The size test makes sure the entry is long enough to hold a SID of the users SID's
        // length before the SIDs are compared.
        return ace->AceSize >= kAceFixedPart + usersLength && SidsEqual(AceSid(ace), users_.get());
    };

    // Explicit entries up to the first inherited one, the users' entry, then the rest; every old
    // entry of the users group is left out, whatever its type.
    bool usersEntryAdded = false;
    for (DWORD i = 0; i < old.count; ++i) {
        void* entry = nullptr;
        Call<Fn::GetAce>(old.acl, i, &entry);
        ACE_HEADER* ace = static_cast<ACE_HEADER*>(entry);
        // Keeps explicit entries ahead of inherited ones: old [explicit A, inherited B] becomes
        // [A, Users, B].
        if (!usersEntryAdded && (ace->AceFlags & INHERITED_ACE)) {
            addUsersEntry();
            usersEntryAdded = true;
        }
        if (isUsersEntry(ace)) continue;
        // MAXDWORD appends at the end, so the copied entries keep their old order.
        Call<Fn::AddAce>(dacl_.get(), static_cast<DWORD>(ACL_REVISION), MAXDWORD, entry,
                         static_cast<DWORD>(ace->AceSize));
    }
    // Reached when there is no inherited entry, including an empty old DACL; the users entry then
    // goes last.
    if (!usersEntryAdded) addUsersEntry();

    descriptor_.SetDacl(dacl_.get());

    // Inheritance state: auto-inherited stays auto-inherited (and must be re-applied by children);
    // otherwise a protected DACL stays protected. Skipped where the platform lacks the functions.
    const auto getControl = advapi::GetIfExported<Fn::GetSecurityDescriptorControl>();
    const auto setControl = advapi::GetIfExported<Fn::SetSecurityDescriptorControl>();
    if (getControl && setControl) {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        if (!getControl(oldDescriptor, &control, &revision)) RaiseLastError();
        SECURITY_DESCRIPTOR_CONTROL carried = 0;
        if (control & SE_DACL_AUTO_INHERITED)
            carried = SE_DACL_AUTO_INHERITED | SE_DACL_AUTO_INHERIT_REQ;
        else if (control & SE_DACL_PROTECTED)
            carried = SE_DACL_PROTECTED;
        // With the mask equal to the bits, these bits are set. Old DACLs with neither flag leave
        // the new descriptor's control unchanged.
        if (carried != 0 && !setControl(descriptor_.get(), carried, carried)) RaiseLastError();
    }
}

bool GrantUsersAccess(const std::wstring& path, DWORD access, DWORD inheritance) noexcept {
    try {
        // The object's descriptor, DACL only: ask for the size, then read it.
        const auto getFileSecurity = Get<Fn::GetFileSecurityW>();
        DWORD needed = 0;
        // The sizing call is expected to fail with ERROR_INSUFFICIENT_BUFFER and report the needed
        // size in needed; any other failure raises.
        if (!getFileSecurity(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed) &&
            ::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            RaiseLastError();
        const std::unique_ptr<std::byte[]> oldDescriptor = ZeroedBlock(needed);
        Call<Fn::GetFileSecurityW>(path.c_str(), static_cast<SECURITY_INFORMATION>(DACL_SECURITY_INFORMATION),
                                   oldDescriptor.get(), needed, &needed);

        const UsersAccessDescriptor descriptor(oldDescriptor.get(), access, inheritance);
        // Only DACL information is written, so the owner, group and SACL are left as they are.
        Call<Fn::SetFileSecurityW>(path.c_str(), static_cast<SECURITY_INFORMATION>(DACL_SECURITY_INFORMATION),
                                   descriptor.get());
        return true;
    } catch (const HResultError&) {
        return false;
    }
}

}  // namespace sv
