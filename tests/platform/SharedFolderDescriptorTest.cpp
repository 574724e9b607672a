// The access lists of the folders that users share and of an installation folder made outside the
// program folders, built in memory from real security descriptors (Wine keeps no file DACLs or
// owners to read back); the checked-handle file calls for their results and refusals; and the
// redirection-trust mitigation's call.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PlatformTestSupport.h"
#include "platform/AccessControl.h"
#include "platform/RedirectionTrust.h"

namespace sv {
namespace {

// Rights that would let the users group delete, re-secure, take over or rewrite the shared folder
// itself. The test requires that the users group holds none of them on the folder.
constexpr DWORD kNeverOnTheFolderItself =
    DELETE | WRITE_DAC | WRITE_OWNER | FILE_DELETE_CHILD | FILE_WRITE_ATTRIBUTES | FILE_WRITE_EA;

// Owns a descriptor parsed from SDDL and frees it with LocalFree. If the text does not parse,
// descriptor_ stays null.
class Sddl {
public:
    explicit Sddl(const wchar_t* text) {
        EXPECT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1, &descriptor_, nullptr))
            << "bad SDDL in the test table";
    }
    ~Sddl() { ::LocalFree(descriptor_); }
    PSECURITY_DESCRIPTOR get() const { return descriptor_; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// Checks that the DACL is present, non-null and valid, but returns whatever it read even when
// those checks fail.
PACL DaclOf(PSECURITY_DESCRIPTOR descriptor) {
    BOOL present = FALSE, defaulted = TRUE;
    PACL dacl = nullptr;
    EXPECT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    EXPECT_TRUE(present && dacl && ::IsValidAcl(dacl));
    return dacl;
}

// SE_DACL_PROTECTED means the DACL does not take inherited entries from the parent folder.
bool IsProtected(PSECURITY_DESCRIPTOR descriptor) {
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    EXPECT_TRUE(::GetSecurityDescriptorControl(descriptor, &control, &revision));
    return (control & SE_DACL_PROTECTED) != 0;
}

// What the users group may do to the object itself, and to files created in it (by inheritance).
struct UsersRights {
    DWORD onItself = 0;
    DWORD onNewFiles = 0;
};

// Combines the allow entries for Users and ignores deny entries. In kFresh, (A;OICIIO;FA;;;BU) is
// inherit-only, so it adds FA to onNewFiles alone, while (A;;0x1200af;;;BU) has no flags, so it
// adds its mask to onItself alone.
UsersRights RightsOfUsers(PACL dacl) {
    UsersRights rights;
    const WellKnownSid users(WellKnownGroup::Users);
    ACL_SIZE_INFORMATION size{};
    ::GetAclInformation(dacl, &size, sizeof size, AclSizeInformation);
    for (DWORD i = 0; i < size.AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        ::GetAce(dacl, i, reinterpret_cast<void**>(&ace));
        // GetAce's result is not checked; the loop relies on AceCount.
        if (ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE || !::EqualSid(&ace->SidStart, users.get())) continue;
        if (!(ace->Header.AceFlags & INHERIT_ONLY_ACE)) rights.onItself |= ace->Mask;
        if (ace->Header.AceFlags & OBJECT_INHERIT_ACE) rights.onNewFiles |= ace->Mask;
    }
    return rights;
}

struct FolderCase {
    const char* label;
    const wchar_t* old;       // SDDL of the folder's descriptor, owner and DACL
    const wchar_t* expected;  // SDDL of the new DACL's entries
    bool takesOwnership;
};

// Makes gtest print the label instead of the struct's bytes.
void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.label; }

// The DACL expected whenever nothing explicit survives. Administrators and system get full access
// that folders and files inherit, users get full access only on what the folder holds
// (inherit-only), and users get a fixed mask on the folder itself.
constexpr wchar_t kFresh[] = L"D:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICIIO;FA;;;BU)(A;;0x1200af;;;BU)";

class SharedFolderDaclTest : public ::testing::TestWithParam<FolderCase> {};

// Builds the new descriptor from each old one and checks four things: the entries, the protected
// bit, whether ownership is taken, and the users group's rights.
TEST_P(SharedFolderDaclTest, UsersGetWhatTheFolderHoldsButNeverTheFolderItself) {
    const FolderCase& c = GetParam();
    const Sddl old(c.old);
    const SharedFolderDescriptor built(old.get());

    ASSERT_TRUE(::IsValidSecurityDescriptor(built.get()));
    // Both sides are rendered by DescribeAces, so entry order is part of the comparison.
    EXPECT_EQ(test::DescribeAces(DaclOf(built.get())), test::DescribeSddlDacl(c.expected));
    EXPECT_TRUE(IsProtected(built.get()));  // inherits nothing from a parent users may share
    EXPECT_EQ(built.takesOwnership(), c.takesOwnership);
    PSID owner = nullptr;
    BOOL defaulted = TRUE;
    ASSERT_TRUE(::GetSecurityDescriptorOwner(built.get(), &owner, &defaulted));
    // The administrators group is the owner only when ownership is taken. Otherwise the owner
    // field stays empty, so storing the descriptor leaves the existing owner alone.
    if (c.takesOwnership) {
        ASSERT_NE(owner, nullptr);
        EXPECT_TRUE(::EqualSid(owner, WellKnownSid(WellKnownGroup::Administrators).get()));
    } else {
        EXPECT_EQ(owner, nullptr);  // the owner is not stored
    }
    const UsersRights rights = RightsOfUsers(DaclOf(built.get()));
    // Holds for every case, including those that keep other explicit entries.
    EXPECT_EQ(rights.onItself & kNeverOnTheFolderItself, 0u);
    EXPECT_EQ(rights.onItself & kSharedFolderOwnAccess, kSharedFolderOwnAccess);
    EXPECT_EQ(rights.onNewFiles & FILE_ALL_ACCESS, static_cast<DWORD>(FILE_ALL_ACCESS));
}

// The name generator uses the labels, so each label must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    OldFolders, SharedFolderDaclTest,
    ::testing::Values(
        // As the all-users data folder's children are made: inherited entries only.
        FolderCase{"MadeByTheInstallerBelowProgramData",
                   L"O:BAD:AI(A;OICIID;FA;;;SY)(A;OICIID;FA;;;BA)(A;OICIIOID;GA;;;CO)(A;OICIID;0x1200a9;;;BU)"
                   L"(A;CIID;0x6;;;BU)",
                   kFresh, false},
        FolderCase{"AdministratorsOwnedKeepsTheOtherExplicitEntries",
                   L"O:BAD:(D;;FA;;;S-1-5-21-1-2-3-1001)(A;;FR;;;WD)(A;OICIID;FA;;;SY)",
                   L"D:(D;;FA;;;S-1-5-21-1-2-3-1001)(A;;FR;;;WD)(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICIIO;FA;;;BU)"
                   L"(A;;0x1200af;;;BU)",
                   false},
        FolderCase{"SecuredAgainIsUnchanged", L"O:SYD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICIIO;FA;;;BU)(A;;0x1200af;;;BU)",
                   kFresh, false},
        FolderCase{"FullAccessInheritedFromASharedParentIsDropped",
                   L"O:BAD:AI(A;OICIID;FA;;;BU)(A;;FA;;;BU)(D;;WD;;;BU)", kFresh, false},
        FolderCase{"TrustedInstallerOwned",
                   L"O:S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464D:(A;;FR;;;WD)",
                   L"D:(A;;FR;;;WD)(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICIIO;FA;;;BU)(A;;0x1200af;;;BU)", false},
        // A user made the folder before the first installation: whatever it says is dropped.
        FolderCase{"UserOwnedGetsAdministratorsAndAFreshDacl",
                   L"O:S-1-5-21-1-2-3-1001D:(A;OICI;FA;;;S-1-5-21-1-2-3-1001)(A;OICI;FA;;;WD)", kFresh, true},
        FolderCase{"UsersOwnedGetsAdministratorsAndAFreshDacl", L"O:BUD:(A;;FA;;;BU)", kFresh, true},
        FolderCase{"WithoutOwnerCountsAsNotTrusted", L"D:(A;;FA;;;WD)", kFresh, true},
        FolderCase{"NullDacl", L"O:BAD:NO_ACCESS_CONTROL", kFresh, false}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.label); });

// A fixed descriptor that does not depend on any old one. Its users entry carries OICI, so it
// applies to the folder and to what is created in it.
TEST(ProgramFilesChildDescriptor, AdministratorsAndSystemFullUsersReadAndExecuteProtected) {
    const ProgramFilesChildDescriptor built;
    ASSERT_TRUE(::IsValidSecurityDescriptor(built.get()));
    EXPECT_EQ(test::DescribeAces(built.dacl()),
              test::DescribeSddlDacl(L"D:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)"));
    EXPECT_TRUE(IsProtected(built.get()));
    const UsersRights rights = RightsOfUsers(built.dacl());
    EXPECT_EQ(rights.onItself, kReadAndExecute);
    EXPECT_EQ(rights.onNewFiles, kReadAndExecute);  // a planted program cannot replace an installed one
}

TEST(IsTrustedOwner, OnlyAdministratorsSystemAndTrustedInstaller) {
    for (const auto& [group, trusted] :
         std::vector<std::pair<WellKnownGroup, bool>>{{WellKnownGroup::Administrators, true},
                                                      {WellKnownGroup::LocalSystem, true},
                                                      {WellKnownGroup::TrustedInstaller, true},
                                                      {WellKnownGroup::Users, false},
                                                      {WellKnownGroup::Everyone, false}}) {
        // Streaming the enum's value identifies the failing row.
        EXPECT_EQ(IsTrustedOwner(WellKnownSid(group).get()), trusted) << static_cast<int>(group);
    }
    // A null owner, as in a descriptor without one, is not trusted.
    EXPECT_FALSE(IsTrustedOwner(nullptr));
}

// ---- the checked-handle calls on real files of the prefix (results only: Wine keeps no DACL) -----

class CheckedHandleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The temporary stream closes at the end of the statement, so the file is complete and
        // closed before the test opens it.
        std::ofstream(std::filesystem::path(file())) << "data";
        std::filesystem::create_directory(folder());
        std::ofstream(std::filesystem::path(system())) << "the system's own";
    }
    std::wstring file() const { return (temp_.Root() / L"shared.dat").wstring(); }
    std::wstring folder() const { return (temp_.Root() / L"Shared").wstring(); }
    std::wstring system() const { return (temp_.Root() / L"system.ini").wstring(); }
    test::TempFolder temp_;
};

TEST_F(CheckedHandleTest, StoresOnAPlainFolderAndAPlainFile_ResultOnlyUnderWine) {
    EXPECT_TRUE(TrySecureSharedFolder(folder()));
    // The same read, write and delete mask that UsersAccessDescriptorTest names kReadWriteDelete.
    EXPECT_TRUE(TryGrantUsersFileAccess(file(), 0x13019F));
}

// Wine makes real hard links (CreateHardLinkW) and reports their count by handle; folder links
// are refused by the installation test with a Unix link (tests/install); a file's symbolic link
// Wine cannot show, see tests/payload/LinkGuardTest.cpp.
TEST_F(CheckedHandleTest, RefusesTheWrongKindAHardLinkAndAMissingPath) {
    const std::wstring linked = (temp_.Root() / L"linked.dat").wstring();
    // Gives system.ini a second name, so its link count becomes 2, which is what the checked open
    // refuses.
    ASSERT_TRUE(::CreateHardLinkW(linked.c_str(), system().c_str(), nullptr)) << ::GetLastError();
    struct Refusal {
        const char* label;
        std::wstring path;
        bool folder;
        DWORD error;
    };
    // A wrong kind of object and a hard link are refused with the same error,
    // kErrorReparsePointEncountered. A path that does not exist keeps the system's
    // ERROR_FILE_NOT_FOUND.
    for (const Refusal& r : {Refusal{"file_opened_as_folder", file(), true, kErrorReparsePointEncountered},
                             Refusal{"folder_opened_as_file", folder(), false, kErrorReparsePointEncountered},
                             Refusal{"hard_linked_file", linked, false, kErrorReparsePointEncountered},
                             Refusal{"missing", file() + L".missing", false, ERROR_FILE_NOT_FOUND}}) {
        ::SetLastError(0);
        // The last error was cleared just before, so the value checked next comes from this call.
        EXPECT_FALSE(TryOpenUnfollowed(r.path, READ_CONTROL, r.folder)) << r.label;
        EXPECT_EQ(::GetLastError(), r.error) << r.label;
    }
    // The grant and securing calls refuse the same paths that the opens above refused.
    EXPECT_FALSE(TryGrantUsersFileAccess(linked, 0x13019F));
    EXPECT_FALSE(TrySecureSharedFolder(file()));
    EXPECT_FALSE(TryGrantUsersFileAccess(folder(), 0x13019F));
    // Control cases: the right kind of object, opened without a link, succeeds.
    EXPECT_TRUE(TryOpenUnfollowed(file(), READ_CONTROL, false));
    EXPECT_TRUE(TryOpenUnfollowed(folder(), READ_CONTROL, true));
}

// ---- redirection trust ----------------------------------------------------------------------------

struct PolicyCall {
    // Counts the calls, so a retry or a skipped call shows up.
    int calls = 0;
    int policy = -1;
    DWORD flags = 0;
    SIZE_T length = 0;
    // What the recording stub returns to the code under test.
    BOOL answer = TRUE;
} g_policyCall;

// Stands in for the set-policy function. It reads the flags through the same
// RedirectionTrustPolicy struct the caller filled in.
BOOL WINAPI RecordPolicy(int policy, PVOID buffer, SIZE_T length) {
    ++g_policyCall.calls;
    g_policyCall.policy = policy;
    g_policyCall.length = length;
    g_policyCall.flags = static_cast<RedirectionTrustPolicy*>(buffer)->flags;
    return g_policyCall.answer;
}

// What the read-back finds: the policy's flags, or a failing call.
struct PolicyInForce {
    BOOL answer = TRUE;
    DWORD flags = 0;
    // Stays -1 if the read-back is never called.
    int policy = -1;
} g_inForce;

// Stands in for the read-back. It writes the flags only on success, so a failing read leaves the
// caller's buffer as it was.
BOOL WINAPI ReadPolicy(HANDLE process, int policy, PVOID buffer, SIZE_T length) {
    EXPECT_EQ(process, ::GetCurrentProcess());
    EXPECT_EQ(length, sizeof(DWORD));
    g_inForce.policy = policy;
    if (g_inForce.answer) static_cast<RedirectionTrustPolicy*>(buffer)->flags = g_inForce.flags;
    return g_inForce.answer;
}

// Only the first row counts as enforced: the set call succeeds, the read-back succeeds, and the
// flags read back are exactly 1. A flags value of 2 is not enough.
TEST(RedirectionTrust, EnforcesPolicy16AndBelievesOnlyWhatItReadsBack) {
    const struct {
        BOOL setAnswer;
        BOOL readAnswer;
        DWORD readFlags;
        bool enforced;
        const char* what;
    } cases[] = {
        {TRUE, TRUE, 1, true, "set, and read back as enforced"},
        {TRUE, TRUE, 0, false, "accepted but not in force (Wine's stub)"},
        {TRUE, TRUE, 2, false, "only audited"},
        {TRUE, FALSE, 1, false, "cannot be read back"},
        {FALSE, TRUE, 1, false, "an older system refusing the policy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for each row, so calls == 1 counts only this row's call.
        g_policyCall = {};
        g_policyCall.answer = c.setAnswer;
        // Sets only answer and flags, so policy returns to -1 for every row.
        g_inForce = {c.readAnswer, c.readFlags};
        EXPECT_EQ(TryEnableRedirectionTrust(&RecordPolicy, &ReadPolicy), c.enforced);
        EXPECT_EQ(g_policyCall.calls, 1);
        EXPECT_EQ(g_policyCall.policy, 16);
        EXPECT_EQ(g_policyCall.flags, 1u);  // EnforceRedirectionTrust
        EXPECT_EQ(g_policyCall.length, sizeof(DWORD));
        // Checked only when the set call succeeded, because the read-back policy is asserted only
        // then.
        if (c.setAnswer) EXPECT_EQ(g_inForce.policy, 16);
    }
}

// A null function on either side gives false before anything is believed.
TEST(RedirectionTrust, WithoutTheFunctionsNothingIsBelieved) {
    g_policyCall = {};
    EXPECT_FALSE(TryEnableRedirectionTrust(nullptr, &ReadPolicy));
    EXPECT_FALSE(TryEnableRedirectionTrust(&RecordPolicy, nullptr));
}

}  // namespace
}  // namespace sv
