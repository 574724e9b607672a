/*
 * Builds the access-control pieces on the late-bound advapi32 functions: well-known group
 * identifiers, zeroed owned blocks for access lists and absolute descriptors, and attributes tying
 * a one-entry Everyone DACL to a descriptor. Identifiers are hand-built when
 * AllocateAndInitializeSid is not exported, and ownBlock_ decides how each is released.
 */
#include "platform/SecurityDescriptor.h"

#include <new>
#include <utility>

#include "platform/AdvapiResolver.h"

namespace sv {
namespace {

using advapi::Call;
using advapi::Fn;
using advapi::Get;

// Authority and sub-authorities of a well-known group.
struct GroupLayout {
    SID_IDENTIFIER_AUTHORITY authority;
    BYTE count;
    DWORD subAuthorities[6];
};

// Users falls out of the switch to the final return, which also answers any value outside the
// enumeration; unused slots are zero.
GroupLayout LayoutOf(WellKnownGroup group) {
    switch (group) {
        case WellKnownGroup::Everyone:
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

}  // namespace

std::unique_ptr<std::byte[]> ZeroedBlock(std::size_t bytes) {
    // The nothrow new with () gives a zero-filled block or null, and null becomes E_OUTOFMEMORY so
    // callers see HResultError rather than std::bad_alloc.
    std::unique_ptr<std::byte[]> block(new (std::nothrow) std::byte[bytes]());
    if (!block) RaiseHResult(E_OUTOFMEMORY);
    return block;
}

PSID AceSid(ACE_HEADER* ace) {
    // Valid only for entry types laid out as header, mask, identifier; the identifier starts 8
    // bytes in.
    return reinterpret_cast<std::byte*>(ace) + kAceFixedPart;
}

// ---- WellKnownSid --------------------------------------------------------------------------------

WellKnownSid::WellKnownSid(WellKnownGroup group) {
    const GroupLayout layout = LayoutOf(group);
    SID_IDENTIFIER_AUTHORITY authority = layout.authority;
    if (const auto allocate = advapi::GetIfExported<Fn::AllocateAndInitializeSid>()) {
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
    // Marks the block for delete[] in free() instead of FreeSid.
    ownBlock_ = true;
}

// The source keeps its ownBlock_ but loses sid_, so its destructor frees nothing.
WellKnownSid::WellKnownSid(WellKnownSid&& other) noexcept
    : sid_(std::exchange(other.sid_, nullptr)), ownBlock_(other.ownBlock_) {}

WellKnownSid& WellKnownSid::operator=(WellKnownSid&& other) noexcept {
    if (this != &other) {
        // Releases the current identifier first, by the route its own flag names, before taking
        // the other's.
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
    // Validity is checked first, so an invalid identifier raises E_INVALIDARG instead of having
    // its length read.
    if (!Get<Fn::IsValidSid>()(sid)) RaiseHResult(E_INVALIDARG);
    return Get<Fn::GetLengthSid>()(sid);
}

bool SidsEqual(PSID a, PSID b) {
    const auto isValid = Get<Fn::IsValidSid>();
    if (!isValid(a) || !isValid(b)) RaiseHResult(E_INVALIDARG);
    return Get<Fn::EqualSid>()(a, b) != FALSE;
}

// ---- AclBuffer, EveryoneDacl, SecurityDescriptor --------------------------------------------------

AclBuffer::AclBuffer(DWORD bytes) : block_(ZeroedBlock(bytes)), size_(bytes) {
    Call<Fn::InitializeAcl>(get(), size_, static_cast<DWORD>(ACL_REVISION));
}

AclBuffer EveryoneDacl(DWORD access) {
    const WellKnownSid everyone(WellKnownGroup::Everyone);
    // Room for exactly one entry: 8 bytes of ACL header, 8 of entry header and mask, and 12 of
    // Everyone's identifier, 28 bytes in all.
    AclBuffer dacl(sizeof(ACL) + kAceFixedPart + everyone.length());
    Call<Fn::AddAccessAllowedAce>(dacl.get(), static_cast<DWORD>(ACL_REVISION), access, everyone.get());
    return dacl;
}

// SECURITY_DESCRIPTOR_MIN_LENGTH holds an absolute descriptor, which stores pointers to its DACL,
// owner and group rather than copies.
SecurityDescriptor::SecurityDescriptor() : block_(ZeroedBlock(SECURITY_DESCRIPTOR_MIN_LENGTH)) {
    Call<Fn::InitializeSecurityDescriptor>(get(), static_cast<DWORD>(SECURITY_DESCRIPTOR_REVISION));
}

void SecurityDescriptor::SetDacl(PACL dacl) {
    Call<Fn::SetSecurityDescriptorDacl>(get(), TRUE, dacl, FALSE);
}

void SecurityDescriptor::SetOwner(PSID owner) {
    Call<Fn::SetSecurityDescriptorOwner>(get(), owner, FALSE);
}

void SecurityDescriptor::SetGroup(PSID group) {
    Call<Fn::SetSecurityDescriptorGroup>(get(), group, FALSE);
}

EveryoneSecurityAttributes::EveryoneSecurityAttributes(DWORD access)
    : dacl_(EveryoneDacl(access)), attributes_{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE} {
    // dacl_ and descriptor_ both exist by the time the body links them; attributes_ then points
    // into descriptor_.
    descriptor_.SetDacl(dacl_.get());
    attributes_.lpSecurityDescriptor = descriptor_.get();
}

}  // namespace sv
