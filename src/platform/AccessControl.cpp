/*
 * Builds and applies Windows security descriptors through advapi functions resolved at run time;
 * failures surface as HResultError. WellKnownSid makes group identifiers, and AclBuffer and
 * SecurityDescriptor own the buffers that a descriptor points into. The descriptor classes compose
 * DACLs: one adds the users group to an existing DACL, one serves a program-files child, and one a
 * shared folder. The noexcept entry points catch HResultError and report false, except
 * IsAdministrator, which first falls back to an access check. Shared folders and files are opened
 * without following reparse points, and links, entries of the wrong kind and hard-linked files are
 * refused. The descriptor is then read and written back through that same handle.
 */
#include "platform/AccessControl.h"

#include <cstring>
#include <new>
#include <utility>

#include "platform/AdvapiResolver.h"
#include "platform/UnfollowedOpen.h"
#include "platform/UniqueHandle.h"

namespace sv {
namespace {

using advapi::Call;
using advapi::Fn;
using advapi::Get;

// Authority and sub-authorities of a well-known group.
struct GroupLayout {
    // Number of sub-authorities in use; subAuthorities holds up to six, and those past count are
    // zero.
    SID_IDENTIFIER_AUTHORITY authority;
    BYTE count;
    DWORD subAuthorities[6];
};

// Users is returned both for its own case and for any value the switch does not list.
GroupLayout LayoutOf(WellKnownGroup group) {
    switch (group) {
        case WellKnownGroup::Everyone:
            // Aggregate initialisation zero-fills the sub-authorities not given.
            return {SECURITY_WORLD_SID_AUTHORITY, 1, {SECURITY_WORLD_RID, 0}};
        case WellKnownGroup::Administrators:
            return {SECURITY_NT_AUTHORITY, 2, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}};
        case WellKnownGroup::LocalSystem:
            return {SECURITY_NT_AUTHORITY, 1, {SECURITY_LOCAL_SYSTEM_RID}};
        case WellKnownGroup::TrustedInstaller:
            return {SECURITY_NT_AUTHORITY, 6, {80, 956008885, 3418522649, 1831038044, 1853292631, 2271478464}};
        case WellKnownGroup::Users:
            break;
    }
    return {SECURITY_NT_AUTHORITY, 2, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}};
}

std::unique_ptr<std::byte[]> ZeroedBlock(std::size_t bytes) {
    // The () zero-fills the block; a failed nothrow allocation becomes an E_OUTOFMEMORY
    // HResultError rather than std::bad_alloc.
    std::unique_ptr<std::byte[]> block(new (std::nothrow) std::byte[bytes]());
    if (!block) RaiseHResult(E_OUTOFMEMORY);
    return block;
}

// The access mask the access-check method asks for and the generic mapping it uses.
constexpr DWORD kAccessRead = 1;
constexpr DWORD kAccessWrite = 2;
constexpr DWORD kAccessAll = kAccessRead | kAccessWrite;

// The identifier of an allowed or denied entry: the field behind its header and mask.
PSID AceSid(ACE_HEADER* ace) {
    // Valid only for entry types whose identifier follows the mask directly; callers check AceSize
    // before reading through it.
    return reinterpret_cast<std::byte*>(ace) + kAceFixedPart;
}

}  // namespace

// ---- WellKnownSid --------------------------------------------------------------------------------

WellKnownSid::WellKnownSid(WellKnownGroup group) {
    const GroupLayout layout = LayoutOf(group);
    SID_IDENTIFIER_AUTHORITY authority = layout.authority;
    // AllocateAndInitializeSid always takes eight sub-authorities, so those past layout.count go
    // in as zero and are ignored; ownBlock_ is not set on this path, and free() hands the SID to
    // FreeSid.
    if (const auto allocate = advapi::TryGet<Fn::AllocateAndInitializeSid>()) {
        const DWORD* rid = layout.subAuthorities;
        if (!allocate(&authority, layout.count, rid[0], rid[1], rid[2], rid[3], rid[4], rid[5], 0, 0, &sid_))
            RaiseLastError();
        return;
    }
    // No platform allocator: lay the identifier out here (revision, count, authority, RIDs).
    const std::size_t bytes = offsetof(SID, SubAuthority) + layout.count * sizeof(DWORD);
    SID* sid = reinterpret_cast<SID*>(new (std::nothrow) std::byte[bytes]());
    if (!sid) RaiseHResult(E_OUTOFMEMORY);
    sid->Revision = SID_REVISION;
    sid->SubAuthorityCount = layout.count;
    sid->IdentifierAuthority = layout.authority;
    for (BYTE i = 0; i < layout.count; ++i) sid->SubAuthority[i] = layout.subAuthorities[i];
    sid_ = sid;
    // Marks the block as new[]-allocated, so free() releases it with delete[] rather than FreeSid.
    ownBlock_ = true;
}

WellKnownSid::WellKnownSid(WellKnownSid&& other) noexcept
    : sid_(std::exchange(other.sid_, nullptr)), ownBlock_(other.ownBlock_) {}

WellKnownSid& WellKnownSid::operator=(WellKnownSid&& other) noexcept {
    if (this != &other) {
        // Releases this object's own SID before taking the other's; a self-move is skipped so
        // nothing is freed twice.
        free();
        sid_ = std::exchange(other.sid_, nullptr);
        ownBlock_ = other.ownBlock_;
    }
    return *this;
}

WellKnownSid::~WellKnownSid() {
    free();
}

void WellKnownSid::free() noexcept {
    if (!sid_) return;
    if (ownBlock_) {
        // Deleted as the std::byte array it was allocated as.
        delete[] reinterpret_cast<std::byte*>(sid_);
    } else {
        // FreeSid was resolved with AllocateAndInitializeSid's library; a failure here has no one
        // to report to.
        try {
            Get<Fn::FreeSid>()(sid_);
        } catch (const HResultError&) {
        }
    }
    sid_ = nullptr;
}

DWORD WellKnownSid::length() const {
    return SidLength(sid_);
}

DWORD SidLength(PSID sid) {
    // An invalid SID raises E_INVALIDARG before GetLengthSid reads it.
    if (!Get<Fn::IsValidSid>()(sid)) RaiseHResult(E_INVALIDARG);
    return Get<Fn::GetLengthSid>()(sid);
}

bool SidsEqual(PSID a, PSID b) {
    const auto isValid = Get<Fn::IsValidSid>();
    // Both are validated first, so an invalid SID raises E_INVALIDARG instead of merely comparing
    // unequal.
    if (!isValid(a) || !isValid(b)) RaiseHResult(E_INVALIDARG);
    return Get<Fn::EqualSid>()(a, b) != FALSE;
}

// ---- AclBuffer, EveryoneDacl, SecurityDescriptor --------------------------------------------------

AclBuffer::AclBuffer(DWORD bytes) : block_(ZeroedBlock(bytes)), size_(bytes) {
    // The whole zeroed buffer goes to InitializeAcl; callers size it as sizeof(ACL) plus, for each
    // entry, its fixed part and SID length.
    Call<Fn::InitializeAcl>(get(), size_, static_cast<DWORD>(ACL_REVISION));
}

AclBuffer EveryoneDacl(DWORD access) {
    const WellKnownSid everyone(WellKnownGroup::Everyone);
    // For example, sizeof(ACL) + kAceFixedPart + 12, the length of the one-RID Everyone SID.
    AclBuffer dacl(sizeof(ACL) + kAceFixedPart + everyone.length());
    Call<Fn::AddAccessAllowedAce>(dacl.get(), static_cast<DWORD>(ACL_REVISION), access, everyone.get());
    return dacl;
}

// The minimal, absolute form stores pointers to its owner, group and DACL, so the buffers they
// point into must outlive the descriptor.
SecurityDescriptor::SecurityDescriptor() : block_(ZeroedBlock(SECURITY_DESCRIPTOR_MIN_LENGTH)) {
    Call<Fn::InitializeSecurityDescriptor>(get(), static_cast<DWORD>(SECURITY_DESCRIPTOR_REVISION));
}

void SecurityDescriptor::SetDacl(PACL dacl) {
    // TRUE marks the DACL present, and the final FALSE marks it as not defaulted.
    Call<Fn::SetSecurityDescriptorDacl>(get(), TRUE, dacl, FALSE);
}

void SecurityDescriptor::SetOwner(PSID owner) {
    Call<Fn::SetSecurityDescriptorOwner>(get(), owner, FALSE);
}

void SecurityDescriptor::SetGroup(PSID group) {
    Call<Fn::SetSecurityDescriptorGroup>(get(), group, FALSE);
}

// attributes_ points into descriptor_, which points into dacl_, so the three live in this one
// object; handles are not inheritable.
EveryoneSecurityAttributes::EveryoneSecurityAttributes(DWORD access)
    : dacl_(EveryoneDacl(access)), attributes_{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE} {
    descriptor_.SetDacl(dacl_.get());
    attributes_.lpSecurityDescriptor = descriptor_.get();
}

// ---- IsAdministrator -----------------------------------------------------------------------------

bool IsAdministratorByAccessCheck() noexcept {
    // Records whether RevertToSelf is owed, even when a later step throws.
    bool impersonating = false;
    bool granted = false;
    try {
        // Gives the thread an impersonation token, so OpenThreadToken normally finds one.
        Call<Fn::ImpersonateSelf>(SecurityImpersonation);
        impersonating = true;

        UniqueHandle token;
        try {
            Call<Fn::OpenThreadToken>(::GetCurrentThread(), static_cast<DWORD>(TOKEN_QUERY), FALSE,
                                      token.put());
        } catch (const HResultError& error) {
            // ERROR_NO_TOKEN falls back to the process token; any other error reaches the outer
            // catch and yields false.
            if (error.code() != HResultFromWin32(ERROR_NO_TOKEN)) throw;
            Call<Fn::OpenProcessToken>(::GetCurrentProcess(), static_cast<DWORD>(TOKEN_QUERY),
                                       token.put());
        }

        // Builds a descriptor whose only entry allows Administrators read and write, so
        // AccessCheck grants the read request only when the token holds that group; AccessCheck
        // also needs the owner and group set.
        const WellKnownSid administrators(WellKnownGroup::Administrators);
        AclBuffer dacl(sizeof(ACL) + kAceFixedPart + administrators.length());
        Call<Fn::AddAccessAllowedAce>(dacl.get(), static_cast<DWORD>(ACL_REVISION), kAccessAll,
                                      administrators.get());
        SecurityDescriptor descriptor;
        descriptor.SetOwner(administrators.get());
        descriptor.SetGroup(administrators.get());
        descriptor.SetDacl(dacl.get());

        if (Get<Fn::IsValidSecurityDescriptor>()(descriptor.get())) {
            // Generic read maps to 1, write to 2, execute to nothing, and all to 3.
            GENERIC_MAPPING mapping{kAccessRead, kAccessWrite, 0, kAccessAll};
            PRIVILEGE_SET privileges{};
            DWORD privilegesLength = sizeof(privileges);
            DWORD grantedAccess = 0;
            BOOL accessStatus = FALSE;
            Call<Fn::AccessCheck>(descriptor.get(), token.get(), kAccessRead, &mapping, &privileges,
                                  &privilegesLength, &grantedAccess, &accessStatus);
            // AccessCheck succeeding only means the check ran; accessStatus tells whether access
            // was granted.
            granted = accessStatus != FALSE;
        }
    } catch (const HResultError&) {
        granted = false;
    }
    // Reverts even after a failure, so the thread does not keep its impersonation token; a failed
    // revert is swallowed.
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
        // A null token checks the calling thread's effective token; any failure, including an
        // unresolved function, falls back to the access check.
        Call<Fn::CheckTokenMembership>(nullptr, administrators.get(), &member);
        return member != FALSE;
    } catch (const HResultError&) {
        return IsAdministratorByAccessCheck();
    }
}

// ---- GrantUsersAccess ----------------------------------------------------------------------------

UsersAccessDescriptor::OldDacl UsersAccessDescriptor::ReadOldDacl(PSECURITY_DESCRIPTOR oldDescriptor) {
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL acl = nullptr;
    Call<Fn::GetSecurityDescriptorDacl>(oldDescriptor, &present, &acl, &defaulted);
    // A missing or null DACL counts as empty: no entries and the size of a bare ACL header, so the
    // new DACL holds only the users entry.
    if (!present || !acl) return {nullptr, 0, sizeof(ACL)};
    ACL_SIZE_INFORMATION size{};
    Call<Fn::GetAclInformation>(acl, &size, static_cast<DWORD>(sizeof(size)), AclSizeInformation);
    // AclBytesInUse includes the header, so bytesInUse plus one users entry fits every kept entry.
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
        // The Ex form is sought only when inheritance flags are asked for; when it cannot be
        // resolved, the entry is added without them.
        const auto addEx = inheritance != 0 ? advapi::TryGet<Fn::AddAccessAllowedAceEx>() : nullptr;
        if (addEx) {
            if (!addEx(dacl_.get(), ACL_REVISION, inheritance, access, users_.get())) RaiseLastError();
        } else {
            Call<Fn::AddAccessAllowedAce>(dacl_.get(), static_cast<DWORD>(ACL_REVISION), access,
                                          users_.get());
        }
    };
    const auto isUsersEntry = [&](ACE_HEADER* ace) {
        // The size check ensures the entry can hold an identifier of the users' length before
        // comparing; an old users entry of any type is dropped.
        return ace->AceSize >= kAceFixedPart + usersLength && SidsEqual(AceSid(ace), users_.get());
    };

    // Explicit entries up to the first inherited one, the users' entry, then the rest; every old
    // entry of the users group is left out, whatever its type.
    bool usersEntryAdded = false;
    // Explicit entries come before inherited ones, and the new entry goes just before the first
    // inherited entry; [deny X, allow Users, inherited Y] becomes [deny X, new allow Users,
    // inherited Y].
    for (DWORD i = 0; i < old.count; ++i) {
        void* entry = nullptr;
        Call<Fn::GetAce>(old.acl, i, &entry);
        ACE_HEADER* ace = static_cast<ACE_HEADER*>(entry);
        if (!usersEntryAdded && (ace->AceFlags & INHERITED_ACE)) {
            addUsersEntry();
            usersEntryAdded = true;
        }
        if (isUsersEntry(ace)) continue;
        // MAXDWORD appends at the end, so the old order is kept.
        Call<Fn::AddAce>(dacl_.get(), static_cast<DWORD>(ACL_REVISION), MAXDWORD, entry,
                         static_cast<DWORD>(ace->AceSize));
    }
    // With no inherited entries, or none at all, the users entry goes last.
    if (!usersEntryAdded) addUsersEntry();

    descriptor_.SetDacl(dacl_.get());

    // Inheritance state: auto-inherited stays auto-inherited (and must be re-applied by children);
    // otherwise a protected DACL stays protected. Skipped where the platform lacks the functions.
    const auto getControl = advapi::TryGet<Fn::GetSecurityDescriptorControl>();
    const auto setControl = advapi::TryGet<Fn::SetSecurityDescriptorControl>();
    if (getControl && setControl) {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        // Both control functions must resolve; a failure to read the old control raises.
        if (!getControl(oldDescriptor, &control, &revision)) RaiseLastError();
        SECURITY_DESCRIPTOR_CONTROL carried = 0;
        if (control & SE_DACL_AUTO_INHERITED)
            carried = SE_DACL_AUTO_INHERITED | SE_DACL_AUTO_INHERIT_REQ;
        else if (control & SE_DACL_PROTECTED)
            carried = SE_DACL_PROTECTED;
        // Mask and value are both carried, so only those bits change and all of them are set.
        if (carried != 0 && !setControl(descriptor_.get(), carried, carried)) RaiseLastError();
    }
}

bool GrantUsersAccess(const std::wstring& path, DWORD access, DWORD inheritance) noexcept {
    try {
        // The object's descriptor, DACL only: ask for the size, then read it.
        const auto getFileSecurity = Get<Fn::GetFileSecurityW>();
        DWORD needed = 0;
        // The first call has no buffer and should fail with ERROR_INSUFFICIENT_BUFFER, setting
        // needed; any other error raises.
        if (!getFileSecurity(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed) &&
            ::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            RaiseLastError();
        // The block must outlive the UsersAccessDescriptor constructor, which reads the entries
        // and control bits from it.
        const std::unique_ptr<std::byte[]> oldDescriptor = ZeroedBlock(needed);
        Call<Fn::GetFileSecurityW>(path.c_str(), static_cast<SECURITY_INFORMATION>(DACL_SECURITY_INFORMATION),
                                   oldDescriptor.get(), needed, &needed);

        const UsersAccessDescriptor descriptor(oldDescriptor.get(), access, inheritance);
        // Only the DACL is written; the owner and group stay as they were.
        Call<Fn::SetFileSecurityW>(path.c_str(), static_cast<SECURITY_INFORMATION>(DACL_SECURITY_INFORMATION),
                                   descriptor.get());
        return true;
    } catch (const HResultError&) {
        return false;
    }
}

// ---- shared folders, installation folders, shared files ------------------------------------------

namespace {

void AddAllowed(PACL dacl, PSID sid, DWORD access, DWORD inheritance) {
    // Only the Ex form can write inheritance flags; without it, only entries without flags are
    // possible.
    const auto addEx = advapi::TryGet<Fn::AddAccessAllowedAceEx>();
    if (addEx) {
        if (!addEx(dacl, ACL_REVISION, inheritance, access, sid)) RaiseLastError();
    } else if (inheritance == 0) {
        Call<Fn::AddAccessAllowedAce>(dacl, static_cast<DWORD>(ACL_REVISION), access, sid);
    } else {
        RaiseHResult(E_NOTIMPL);  // an inherited entry cannot be written without the Ex form
    }
}

void Protect(const SecurityDescriptor& descriptor) {
    // A protected DACL takes no entries inherited from the parent; the same bits serve as mask and
    // value.
    Call<Fn::SetSecurityDescriptorControl>(descriptor.get(), static_cast<SECURITY_DESCRIPTOR_CONTROL>(SE_DACL_PROTECTED),
                                           static_cast<SECURITY_DESCRIPTOR_CONTROL>(SE_DACL_PROTECTED));
}

// Size of one allowed entry: the fixed part plus the identifier's length.
DWORD AllowedEntrySize(const WellKnownSid& sid) { return kAceFixedPart + sid.length(); }

PSID OwnerOf(PSECURITY_DESCRIPTOR descriptor) {
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    // The owner can come back null when the descriptor has none; IsTrustedOwner treats null as
    // untrusted.
    Call<Fn::GetSecurityDescriptorOwner>(descriptor, &owner, &defaulted);
    return owner;
}

// A handle's security descriptor with the parts asked for.
std::unique_ptr<std::byte[]> HandleSecurity(HANDLE handle, SECURITY_INFORMATION parts) {
    const auto get = Get<Fn::GetKernelObjectSecurity>();
    DWORD needed = 0;
    // The same two-call pattern as for files: ask for the size, then read into a zeroed block.
    if (!get(handle, parts, nullptr, 0, &needed) && ::GetLastError() != ERROR_INSUFFICIENT_BUFFER) RaiseLastError();
    std::unique_ptr<std::byte[]> block = ZeroedBlock(needed);
    Call<Fn::GetKernelObjectSecurity>(handle, parts, static_cast<PSECURITY_DESCRIPTOR>(block.get()), needed, &needed);
    return block;
}

}  // namespace

// A protected DACL of three inheritable entries, administrators and system with full access and
// users with read and execute; nothing is kept from the parent.
ProgramFilesChildDescriptor::ProgramFilesChildDescriptor()
    : administrators_(WellKnownGroup::Administrators),
      system_(WellKnownGroup::LocalSystem),
      users_(WellKnownGroup::Users),
      dacl_(sizeof(ACL) + AllowedEntrySize(administrators_) + AllowedEntrySize(system_) + AllowedEntrySize(users_)) {
    AddAllowed(dacl_.get(), administrators_.get(), FILE_ALL_ACCESS, kFilesAndFoldersInherit);
    AddAllowed(dacl_.get(), system_.get(), FILE_ALL_ACCESS, kFilesAndFoldersInherit);
    AddAllowed(dacl_.get(), users_.get(), kReadAndExecute, kFilesAndFoldersInherit);
    descriptor_.SetDacl(dacl_.get());
    Protect(descriptor_);
}

// A null or invalid owner is untrusted; each check builds a fresh WellKnownSid for each of the
// three groups.
bool IsTrustedOwner(PSID owner) {
    if (!owner || !Get<Fn::IsValidSid>()(owner)) return false;
    for (const WellKnownGroup group :
         {WellKnownGroup::Administrators, WellKnownGroup::LocalSystem, WellKnownGroup::TrustedInstaller}) {
        if (SidsEqual(owner, WellKnownSid(group).get())) return true;
    }
    return false;
}

// An untrusted owner loses all old explicit entries and is replaced by Administrators; a trusted
// one keeps the explicit entries of other identities ahead of four fresh entries.
SharedFolderDescriptor::SharedFolderDescriptor(PSECURITY_DESCRIPTOR oldDescriptor)
    : administrators_(WellKnownGroup::Administrators),
      system_(WellKnownGroup::LocalSystem),
      users_(WellKnownGroup::Users),
      takesOwnership_(!IsTrustedOwner(OwnerOf(oldDescriptor))),
      dacl_([&] {
          // Room for the four new entries (users twice) plus the whole old DACL in use, so every
          // kept entry fits.
          DWORD bytes = sizeof(ACL) + AllowedEntrySize(administrators_) + AllowedEntrySize(system_) +
                        2 * AllowedEntrySize(users_);
          BOOL present = FALSE, defaulted = FALSE;
          PACL old = nullptr;
          Call<Fn::GetSecurityDescriptorDacl>(oldDescriptor, &present, &old, &defaulted);
          if (present && old) {
              ACL_SIZE_INFORMATION size{};
              Call<Fn::GetAclInformation>(old, &size, static_cast<DWORD>(sizeof(size)), AclSizeInformation);
              bytes += size.AclBytesInUse;
          }
          return bytes;
      }()) {
    if (!takesOwnership_) {
        BOOL present = FALSE, defaulted = FALSE;
        PACL old = nullptr;
        Call<Fn::GetSecurityDescriptorDacl>(oldDescriptor, &present, &old, &defaulted);
        ACL_SIZE_INFORMATION size{};
        if (present && old)
            Call<Fn::GetAclInformation>(old, &size, static_cast<DWORD>(sizeof(size)), AclSizeInformation);
        // size stays zeroed when there is no DACL, so the loop does nothing.
        for (DWORD i = 0; i < size.AceCount; ++i) {
            void* entry = nullptr;
            Call<Fn::GetAce>(old, i, &entry);
            ACE_HEADER* ace = static_cast<ACE_HEADER*>(entry);
            if (ace->AceFlags & INHERITED_ACE) continue;  // the protected DACL inherits nothing
            // An allowed or denied entry holds its identifier whole (the ACL is a valid one).
            const bool ownGroup = ace->AceSize >= kAceFixedPart + sizeof(SID) &&
                                  (ace->AceType == ACCESS_ALLOWED_ACE_TYPE || ace->AceType == ACCESS_DENIED_ACE_TYPE) &&
                                  Get<Fn::IsValidSid>()(AceSid(ace)) &&
                                  (SidsEqual(AceSid(ace), users_.get()) ||
                                   SidsEqual(AceSid(ace), administrators_.get()) ||
                                   SidsEqual(AceSid(ace), system_.get()));
            if (ownGroup) continue;  // written afresh below
            Call<Fn::AddAce>(dacl_.get(), static_cast<DWORD>(ACL_REVISION), MAXDWORD, entry,
                             static_cast<DWORD>(ace->AceSize));
        }
    }
    AddAllowed(dacl_.get(), administrators_.get(), FILE_ALL_ACCESS, kFilesAndFoldersInherit);
    AddAllowed(dacl_.get(), system_.get(), FILE_ALL_ACCESS, kFilesAndFoldersInherit);
    // Users get two entries: full access, inherit-only, for the folder's children, and
    // kSharedFolderOwnAccess, uninherited, on the folder itself.
    AddAllowed(dacl_.get(), users_.get(), FILE_ALL_ACCESS, kFilesAndFoldersInherit | INHERIT_ONLY_ACE);
    AddAllowed(dacl_.get(), users_.get(), kSharedFolderOwnAccess, 0);
    descriptor_.SetDacl(dacl_.get());
    // The owner changes only when the old one was untrusted; SecureSharedFolder then writes the
    // owner as well.
    if (takesOwnership_) descriptor_.SetOwner(administrators_.get());
    Protect(descriptor_);
}

// A refusal returns an empty handle with last error kErrorReparsePointEncountered, so the caller's
// RaiseLastError reports it; a missing path keeps GetFileAttributesW's own error.
UniqueFileHandle OpenUnfollowed(const std::wstring& path, DWORD access, bool folder) {
    const auto refuse = [] {
        ::SetLastError(kErrorReparsePointEncountered);
        return UniqueFileHandle();
    };
    const DWORD named = ::GetFileAttributesW(path.c_str());
    if (named == INVALID_FILE_ATTRIBUTES) return UniqueFileHandle();
    // A named reparse point is refused before opening; the attributes are checked again on the
    // open handle, so a change between the two calls is also refused.
    if (named & FILE_ATTRIBUTE_REPARSE_POINT) return refuse();
    UniqueFileHandle handle = OpenWithoutFollowing(path, access);
    if (!handle) return handle;
    BY_HANDLE_FILE_INFORMATION info{};
    // A failed query returns an empty handle, with that call's last error.
    if (!::GetFileInformationByHandle(handle.get(), &info)) return UniqueFileHandle();
    const bool isFolder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Refuses a folder when a file was asked for and the other way round, and any file with more
    // than one hard link.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || isFolder != folder ||
        (!isFolder && info.nNumberOfLinks > 1))
        return refuse();
    return handle;
}

bool SecureSharedFolder(const std::wstring& folder) noexcept {
    try {
        // WRITE_OWNER is always requested, since the new descriptor may take ownership.
        UniqueFileHandle handle = OpenUnfollowed(folder, READ_CONTROL | WRITE_DAC | WRITE_OWNER, true);
        if (!handle) RaiseLastError();
        // The owner is read to decide trust, and the result is written through the same handle, so
        // the object checked is the object changed.
        const auto old = HandleSecurity(handle.get(), OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION);
        const SharedFolderDescriptor descriptor(old.get());
        SECURITY_INFORMATION parts = DACL_SECURITY_INFORMATION;
        if (descriptor.takesOwnership()) parts |= OWNER_SECURITY_INFORMATION;
        Call<Fn::SetKernelObjectSecurity>(handle.get(), parts, descriptor.get());
        return true;
    } catch (const HResultError&) {
        return false;
    }
}

bool GrantUsersFileAccess(const std::wstring& file, DWORD access) noexcept {
    try {
        // Only DACL rights are needed, because the file's owner stays as it is.
        UniqueFileHandle handle = OpenUnfollowed(file, READ_CONTROL | WRITE_DAC, false);
        if (!handle) RaiseLastError();
        const auto old = HandleSecurity(handle.get(), DACL_SECURITY_INFORMATION);
        // Inheritance 0, since the entry is for a file.
        const UsersAccessDescriptor descriptor(old.get(), access, 0);
        Call<Fn::SetKernelObjectSecurity>(handle.get(), static_cast<SECURITY_INFORMATION>(DACL_SECURITY_INFORMATION),
                                          descriptor.get());
        return true;
    } catch (const HResultError&) {
        return false;
    }
}

// ---- SetPrivilege --------------------------------------------------------------------------------

namespace {

// AdjustTokenPrivileges reports "not all assigned" as success with a last error: only a success
// with a last error of 0 counts.
void AdjustPrivileges(HANDLE token, TOKEN_PRIVILEGES* state, DWORD stateLength,
                      TOKEN_PRIVILEGES* previous, DWORD* previousLength) {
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
        // A null system name looks the privilege up on the local machine.
        Call<Fn::LookupPrivilegeValueW>(nullptr, name, &luid);

        // First adjustment: attributes 0, reading the privilege's previous state.
        TOKEN_PRIVILEGES state{};
        state.PrivilegeCount = 1;
        state.Privileges[0].Luid = luid;
        // Attributes 0 disables the privilege, so until the second adjustment runs it stays
        // disabled; previous receives its state from before.
        state.Privileges[0].Attributes = 0;
        TOKEN_PRIVILEGES previous{};
        DWORD previousLength = 0;
        AdjustPrivileges(token.get(), &state, sizeof(previous), &previous, &previousLength);

        // Second adjustment: the previous state with the enabled bit set or cleared.
        previous.PrivilegeCount = 1;
        // The privilege is rewritten as one entry with this LUID; enabling turns attributes 0 into
        // SE_PRIVILEGE_ENABLED, and disabling clears only that bit.
        previous.Privileges[0].Luid = luid;
        if (enable)
            previous.Privileges[0].Attributes |= SE_PRIVILEGE_ENABLED;
        else
            previous.Privileges[0].Attributes &= ~static_cast<DWORD>(SE_PRIVILEGE_ENABLED);
        // No previous state is wanted from this second call.
        AdjustPrivileges(token.get(), &previous, previousLength, nullptr, nullptr);
        return true;
    } catch (const HResultError&) {
        return false;
    }
}

}  // namespace sv
