// The building blocks of access control: well-known security identifiers, access lists,
// absolute security descriptors, and the "everybody may use it" attributes of the named instance
// objects.
//
// Every security function is reached through the late-binding resolver (AdvapiResolver.h).
// Everything here raises HResultError to its caller.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>

#include "platform/HResultError.h"

namespace sv {

enum class WellKnownGroup {
    Everyone,          // S-1-1-0
    Administrators,    // S-1-5-32-544
    Users,             // S-1-5-32-545
    LocalSystem,       // S-1-5-18
    TrustedInstaller,  // S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464
};

// Owns one security identifier of a well-known group. It is allocated by the platform
// (AllocateAndInitializeSid, freed with FreeSid) or, where the platform lacks that function, laid
// out by this program in a block of its own.
class WellKnownSid {
public:
    explicit WellKnownSid(WellKnownGroup group);
    WellKnownSid(WellKnownSid&& other) noexcept;
    WellKnownSid& operator=(WellKnownSid&& other) noexcept;
    WellKnownSid(const WellKnownSid&) = delete;
    WellKnownSid& operator=(const WellKnownSid&) = delete;
    ~WellKnownSid();

    PSID get() const noexcept { return sid_; }
    DWORD length() const;  // GetLengthSid

private:
    void free() noexcept;

    PSID sid_ = nullptr;
    bool ownBlock_ = false;  // true: laid out by this program; false: FreeSid
};

// Byte length of a valid identifier; E_INVALIDARG when it is not valid.
DWORD SidLength(PSID sid);
// Whether two valid identifiers are equal; E_INVALIDARG when either is not valid.
bool SidsEqual(PSID a, PSID b);

// An owned, zeroed block holding an access list of revision 2 (ACL_REVISION).
class AclBuffer {
public:
    explicit AclBuffer(DWORD bytes);  // E_OUTOFMEMORY when the block cannot be allocated

    PACL get() const noexcept { return reinterpret_cast<PACL>(block_.get()); }
    DWORD size() const noexcept { return size_; }

private:
    std::unique_ptr<std::byte[]> block_;
    DWORD size_;
};

// Bytes an ACCESS_ALLOWED_ACE / ACCESS_DENIED_ACE takes before its identifier (header and mask).
inline constexpr DWORD kAceFixedPart = sizeof(ACE_HEADER) + sizeof(ACCESS_MASK);

// An access list with one access-allowed entry (no inheritance flags) for Everyone.
AclBuffer EveryoneDacl(DWORD access);

// An owned absolute security descriptor (revision 1). The DACL, owner and group attached to it stay
// owned by the caller and must outlive it.
class SecurityDescriptor {
public:
    SecurityDescriptor();

    void SetDacl(PACL dacl);    // present, not defaulted
    void SetOwner(PSID owner);  // not defaulted
    void SetGroup(PSID group);  // not defaulted

    PSECURITY_DESCRIPTOR get() const noexcept { return block_.get(); }

private:
    std::unique_ptr<std::byte[]> block_;
};

// Security attributes (not inheritable) whose DACL lets everybody use an object with the given
// access, as the named instance objects need. Neither copied nor moved: it points into itself.
class EveryoneSecurityAttributes {
public:
    explicit EveryoneSecurityAttributes(DWORD access);
    EveryoneSecurityAttributes(const EveryoneSecurityAttributes&) = delete;
    EveryoneSecurityAttributes& operator=(const EveryoneSecurityAttributes&) = delete;

    SECURITY_ATTRIBUTES* get() noexcept { return &attributes_; }

private:
    AclBuffer dacl_;
    SecurityDescriptor descriptor_;
    SECURITY_ATTRIBUTES attributes_;
};

// A zeroed block of bytes; E_OUTOFMEMORY when it cannot be allocated.
std::unique_ptr<std::byte[]> ZeroedBlock(std::size_t bytes);

// The identifier of an allowed or denied entry: the field behind its header and mask.
PSID AceSid(ACE_HEADER* ace);

}  // namespace sv
