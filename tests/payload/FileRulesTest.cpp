// The file installation rules by entry kind and installation mode.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "payload/FileRules.h"

namespace sv {
namespace {

// Tests how FileRules decides and acts on each payload entry, by entry kind, installation mode,
// whether the previous log lists the path and whether the file already exists. FakeHost serves as
// both the rule host and the temporary-file list, and it records each call as a line of text. The
// parameterised test runs Begin and then Complete on one entry and compares the decision and both
// call lists with the case's expectations. One more test checks which main executable and
// uninstaller paths the rules keep.
std::string Ascii(const Utf16String& text) { return std::string(text.begin(), text.end()); }
// Widens one byte to one code unit, so it suits ASCII only; Ascii narrows by truncating each unit.
Utf16String Text(const std::string& ascii) { return Utf16String(ascii.begin(), ascii.end()); }

// Records every call the rules make, as text.
class FakeHost final : public FileRuleHost, public TemporaryFileList {
public:
    // Paths the fake reports as completed in the previous log; `existing` lists the paths
    // FileExists reports as present.
    std::set<std::string> previousCompleted;
    std::set<std::string> existing;
    // Every host call in order, so a test can compare the exact sequence.
    std::vector<std::string> calls;

    bool IsPreviousCompletedFile(const Utf16String& path) override { return previousCompleted.count(Ascii(path)) != 0; }
    void RecordFile(const Utf16String& path, std::uint32_t kind, bool keepInPlace) override {
        // Produces lines such as "record D:\x 3 keep", matching the expected strings in Cases().
        calls.push_back("record " + Ascii(path) + " " + std::to_string(kind) + (keepInPlace ? " keep" : " move"));
    }
    void CompleteLast(bool outcome) override { calls.push_back(outcome ? "complete 1" : "complete 0"); }
    bool FileExists(const Utf16String& path) override { return existing.count(Ascii(path)) != 0; }
    void GrantUsersAccess(const Utf16String& path, std::uint32_t access, std::uint32_t inheritance) override {
        char mask[16];
        // %#x adds the 0x prefix, so access 0x13019f prints as "0x13019f", as kGrant expects.
        std::snprintf(mask, sizeof mask, "%#x", static_cast<unsigned>(access));
        calls.push_back("grant " + Ascii(path) + " " + mask + " " + std::to_string(inheritance));
    }
    void AddTemporaryFile(const Utf16String& path) override { calls.push_back("temporary " + Ascii(path)); }
};

constexpr auto F = InstallMode::FreshInstall;
constexpr auto S = InstallMode::SameVersion;
constexpr auto U = InstallMode::Update;
constexpr auto kProceed = notification::proceed;
constexpr auto kSkip = notification::skip;

// `listedByPreviousLog` and `fileExists` set up the fake; `answer`, `keepInPlace` and `record` are
// the expected BeginDecision; the two lists are the calls expected from Begin and from Complete.
struct RuleCase {
    std::uint32_t kind;
    InstallMode mode;
    bool listedByPreviousLog;
    bool fileExists;
    notification::result answer;
    bool keepInPlace;
    bool record;
    std::vector<std::string> beginCalls;
    std::vector<std::string> completeCalls;
};

const std::string kPath = "D:\\x";
const std::string kGrant = "grant D:\\x 0x13019f 0";

std::vector<RuleCase> Cases() {
    std::vector<RuleCase> cases;
    for (const InstallMode mode : {F, S, U}) {
        for (const bool exists : {false, true}) {
            // program files, main executable, uninstaller, unknown kinds: always written and recorded
            for (const std::uint32_t kind : {0u, 1u, 2u, 7u, 0x100u}) {
                // Listed by the previous log here, so these kinds are shown to ignore the listing.
                cases.push_back({kind, mode, true, exists, kProceed, false, true, {}, {}});
            }
            // temporary files: written, handed to the sweeper, not recorded
            cases.push_back({5, mode, false, exists, kProceed, false, false, {"temporary " + kPath}, {}});
        }
        // samples: not written over an older version
        cases.push_back({4, mode, false, false, mode == U ? kSkip : kProceed, false, mode != U, {}, {}});
        // On update a sample is skipped and not recorded, whether or not it exists.
        cases.push_back({4, mode, false, true, mode == U ? kSkip : kProceed, false, mode != U, {}, {}});
        // shared data not listed by a previous log: written when absent, adopted when present
        cases.push_back({3, mode, false, false, kProceed, true, true, {}, {kGrant}});
        // An existing, unlisted shared file is adopted in Begin, which records it in place,
        // completes it at once and grants access; Complete grants again.
        cases.push_back({3, mode, false, true, kSkip, false, false,
                         {"record " + kPath + " 3 keep", "complete 1", kGrant}, {kGrant}});
    }
    // shared data listed by the previous log: kept as it is (even when the user deleted it)
    for (const InstallMode mode : {S, U}) {
        for (const bool exists : {false, true}) {
            // A listed shared file gets only the grant and is never recorded, even when absent.
            cases.push_back({3, mode, true, exists, kSkip, false, false, {kGrant}, {kGrant}});
        }
    }
    // a fresh installation has no previous log to ask
    cases.push_back({3, F, true, false, kProceed, true, true, {}, {kGrant}});
    return cases;
}

// Lets gtest print a failing case by kind and mode.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << "kind " << c.kind << " mode " << static_cast<int>(c.mode); }

class FileRuleCases : public testing::TestWithParam<RuleCase> {};

TEST_P(FileRuleCases, DecideAndAct) {
    const RuleCase& c = GetParam();
    FakeHost host;
    if (c.listedByPreviousLog) host.previousCompleted.insert(kPath);
    if (c.fileExists) host.existing.insert(kPath);
    InstalledPaths paths;
    FileRules rules(c.mode, host, host, paths);
    PayloadEntry entry;
    entry.destinationPath = Text(kPath);
    entry.kind = static_cast<EntryKind>(c.kind);

    const BeginDecision decision = rules.Begin(entry);
    EXPECT_EQ(decision.answer, c.answer);
    EXPECT_EQ(decision.keepInPlace, c.keepInPlace);
    EXPECT_EQ(decision.record, c.record);
    EXPECT_EQ(host.calls, c.beginCalls);
    // Only kind 1 sets the main executable path and only kind 2 sets the uninstaller path.
    EXPECT_EQ(paths.mainExePath, c.kind == 1 ? Text(kPath) : Utf16String());
    EXPECT_EQ(paths.uninstallerPath, c.kind == 2 ? Text(kPath) : Utf16String());

    // Cleared so that `completeCalls` covers Complete alone.
    host.calls.clear();
    rules.Complete(entry);
    EXPECT_EQ(host.calls, c.completeCalls);
}

std::string CaseName(const testing::TestParamInfo<RuleCase>& info) {
    const RuleCase& c = info.param;
    const char* mode = c.mode == F ? "Fresh" : c.mode == S ? "Same" : "Update";
    // Appending the index keeps each test name unique; the first case gives "Kind0FreshListed_0".
    return "Kind" + std::to_string(c.kind) + mode + (c.listedByPreviousLog ? "Listed" : "") +
           (c.fileExists ? "Exists" : "") + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(ByKindAndMode, FileRuleCases, testing::ValuesIn(Cases()), CaseName);

TEST(FileRules, LastMainExecutableAndUninstallerWin) {
    FakeHost host;
    InstalledPaths paths;
    FileRules rules(F, host, host, paths);
    const auto begin = [&](std::uint32_t kind, const char* path) {
        PayloadEntry entry;
        entry.kind = static_cast<EntryKind>(kind);
        entry.destinationPath = Text(path);
        rules.Begin(entry);
    };
    begin(1, "a.exe");
    begin(2, "u1.exe");
    begin(0, "other.dll");
    begin(1, "b.exe");
    begin(4, "sample");
    // The second kind-1 entry overwrites the first; kinds 0 and 4 leave both paths alone.
    EXPECT_EQ(paths.mainExePath, Text("b.exe"));
    EXPECT_EQ(paths.uninstallerPath, Text("u1.exe"));
}

}  // namespace
}  // namespace sv
