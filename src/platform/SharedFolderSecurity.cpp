/*
 * Builds and applies the DACLs of the installer's folders and files. ProgramFilesChildDescriptor
 * is a fixed, protected three-entry list; SharedFolderDescriptor rewrites the Administrators,
 * LocalSystem and Users entries, keeps other explicit old entries when the owner is trusted, and
 * otherwise drops them and makes Administrators the owner. The Try functions open through
 * TryOpenUnfollowed, read security by handle, build the new descriptor from it and write it back
 * through the same handle, answering false on HResultError.
 */
#include "platform/SharedFolderSecurity.h"

#include "platform/AdvapiResolver.h"
#include "platform/UnfollowedOpen.h"
#include "platform/UsersAccess.h"

#include <new>

namespace sv {
namespace {

using advapi::Call;
using advapi::Fn;
using advapi::Get;

}  // namespace

namespace {

void AddAllowed(PACL dacl, PSID sid, DWORD access, DWORD inheritance) {
    const auto addEx = advapi::GetIfExported<Fn::AddAccessAllowedAceEx>();
    if (addEx) {
        if (!addEx(dacl, ACL_REVISION, inheritance, access, sid)) RaiseLastError();
    } else if (inheritance == 0) {
        Call<Fn::AddAccessAllowedAce>(dacl, static_cast<DWORD>(ACL_REVISION), access, sid);
    } else {
        RaiseHResult(E_NOTIMPL);  // an inherited entry cannot be written without the Ex form
    }
}

void Protect(const SecurityDescriptor& descriptor) {
    // Mask and value are both SE_DACL_PROTECTED, setting that one bit only; the applied DACL then
    // takes no inheritable entries from its parent.
    Call<Fn::SetSecurityDescriptorControl>(descriptor.get(), static_cast<SECURITY_DESCRIPTOR_CONTROL>(SE_DACL_PROTECTED),
                                           static_cast<SECURITY_DESCRIPTOR_CONTROL>(SE_DACL_PROTECTED));
}

DWORD AllowedEntrySize(const WellKnownSid& sid) { return kAceFixedPart + sid.length(); }

PSID OwnerOf(PSECURITY_DESCRIPTOR descriptor) {
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    Call<Fn::GetSecurityDescriptorOwner>(descriptor, &owner, &defaulted);
    return owner;
}

// A handle's security descriptor with the parts asked for.
std::unique_ptr<std::byte[]> HandleSecurity(HANDLE handle, SECURITY_INFORMATION parts) {
    const auto get = Get<Fn::GetKernelObjectSecurity>();
    DWORD needed = 0;
    // The first call, with no buffer, only reports the size needed; any failure other than
    // ERROR_INSUFFICIENT_BUFFER raises.
    if (!get(handle, parts, nullptr, 0, &needed) && ::GetLastError() != ERROR_INSUFFICIENT_BUFFER) RaiseLastError();
    std::unique_ptr<std::byte[]> block = ZeroedBlock(needed);
    Call<Fn::GetKernelObjectSecurity>(handle, parts, static_cast<PSECURITY_DESCRIPTOR>(block.get()), needed, &needed);
    return block;
}

}  // namespace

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

bool IsTrustedOwner(PSID owner) noexcept {
    try {
        if (!owner || !Get<Fn::IsValidSid>()(owner)) return false;
        for (const WellKnownGroup group :
             {WellKnownGroup::Administrators, WellKnownGroup::LocalSystem, WellKnownGroup::TrustedInstaller}) {
            if (SidsEqual(owner, WellKnownSid(group).get())) return true;
        }
        return false;
    } catch (const HResultError&) {
        return false;  // an owner that cannot be compared is not trusted: the folder changes owner
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The dacl_ lambda reads administrators_, system_ and users_, so they must stay declared before
// dacl_; takesOwnership_ is settled before any entry is added.
SharedFolderDescriptor::SharedFolderDescriptor(PSECURITY_DESCRIPTOR oldDescriptor)
    : administrators_(WellKnownGroup::Administrators),
      system_(WellKnownGroup::LocalSystem),
      users_(WellKnownGroup::Users),
      takesOwnership_(!IsTrustedOwner(OwnerOf(oldDescriptor))),
      dacl_([&] {
          // Upper bound: four new entries plus all bytes the old DACL uses. Example: identifiers
          // of 16, 12 and 16 bytes give 8 + 24 + 20 + 2 * 24 = 100 bytes before the old list.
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
    // With an untrusted owner none of the old entries survive; only the four written below remain.
    if (!takesOwnership_) {
        BOOL present = FALSE, defaulted = FALSE;
        PACL old = nullptr;
        Call<Fn::GetSecurityDescriptorDacl>(oldDescriptor, &present, &old, &defaulted);
        ACL_SIZE_INFORMATION size{};
        // When the DACL is absent or null, AceCount stays 0 and the loop never touches old.
        if (present && old)
            Call<Fn::GetAclInformation>(old, &size, static_cast<DWORD>(sizeof(size)), AclSizeInformation);
        for (DWORD i = 0; i < size.AceCount; ++i) {
            void* entry = nullptr;
            Call<Fn::GetAce>(old, i, &entry);
            // The AceSize test below makes sure a minimal identifier lies inside the entry before
            // IsValidSid reads it.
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
            // Each kept entry is appended whole, flags and all, at MAXDWORD, the end of the list,
            // so the old order stays ahead of the four new entries.
            Call<Fn::AddAce>(dacl_.get(), static_cast<DWORD>(ACL_REVISION), MAXDWORD, entry,
                             static_cast<DWORD>(ace->AceSize));
        }
    }
    AddAllowed(dacl_.get(), administrators_.get(), FILE_ALL_ACCESS, kFilesAndFoldersInherit);
    AddAllowed(dacl_.get(), system_.get(), FILE_ALL_ACCESS, kFilesAndFoldersInherit);
    // Users get full access on everything created below but, being INHERIT_ONLY_ACE, not on the
    // folder itself; the next entry gives the folder its own access without inheritance.
    AddAllowed(dacl_.get(), users_.get(), FILE_ALL_ACCESS, kFilesAndFoldersInherit | INHERIT_ONLY_ACE);
    AddAllowed(dacl_.get(), users_.get(), kSharedFolderOwnAccess, 0);
    descriptor_.SetDacl(dacl_.get());
    if (takesOwnership_) descriptor_.SetOwner(administrators_.get());
    Protect(descriptor_);
}

UniqueFileHandle TryOpenUnfollowed(const std::wstring& path, DWORD access, bool folder) {
    // A refusal sets kErrorReparsePointEncountered as the last error, so the callers'
    // RaiseLastError reports it.
    const auto refuse = [] {
        ::SetLastError(kErrorReparsePointEncountered);
        return UniqueFileHandle();
    };
    const DWORD named = ::GetFileAttributesW(path.c_str());
    if (named == INVALID_FILE_ATTRIBUTES) return UniqueFileHandle();
    if (named & FILE_ATTRIBUTE_REPARSE_POINT) return refuse();
    UniqueFileHandle handle = TryOpenWithoutFollowing(path, access);
    if (!handle) return handle;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle.get(), &info)) return UniqueFileHandle();
    // Checked again through the handle, so a name swapped for a link after the attribute check is
    // still refused; a wrong kind, or a file with several hard links, whose security would change
    // under its other names too, is refused as well.
    const bool isFolder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || isFolder != folder ||
        (!isFolder && info.nNumberOfLinks > 1))
        return refuse();
    return handle;
}

bool TrySecureSharedFolder(const std::wstring& folder) noexcept {
    try {
        // WRITE_OWNER is asked for even when the owner stays, since whether it changes is known
        // only after the old descriptor is read.
        UniqueFileHandle handle = TryOpenUnfollowed(folder, READ_CONTROL | WRITE_DAC | WRITE_OWNER, true);
        if (!handle) RaiseLastError();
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

bool TryGrantUsersFileAccess(const std::wstring& file, DWORD access) noexcept {
    try {
        UniqueFileHandle handle = TryOpenUnfollowed(file, READ_CONTROL | WRITE_DAC, false);
        if (!handle) RaiseLastError();
        const auto old = HandleSecurity(handle.get(), DACL_SECURITY_INFORMATION);
        const UsersAccessDescriptor descriptor(old.get(), access, 0);
        Call<Fn::SetKernelObjectSecurity>(handle.get(), static_cast<SECURITY_INFORMATION>(DACL_SECURITY_INFORMATION),
                                          descriptor.get());
        return true;
    } catch (const HResultError&) {
        return false;
    }
}

}  // namespace sv
