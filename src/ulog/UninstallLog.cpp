/*
 * Keeps the journal of one installation run. The Record calls append a LogEntry before each change
 * and back up what the change would replace into a uniquely named file in the temp folder;
 * CompleteLast then stamps the outcome on the newest entry. Rollback walks the entries backwards
 * and undoes each by kind. WriteAndCommit instead merges the previous run's entries, writes the
 * log through the LogFileApi in fileApi_ and deletes the backups. The outcomePending_ flag ties
 * each Record call to the NoteWrittenFile and CompleteLast calls that follow it.
 */
#include "ulog/UninstallLog.h"

#include <shlobj.h>

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "payload/FileFacts.h"
#include "payload/PathText.h"
#include "payload/SameFolder.h"
#include "platform/Registry.h"
#include "platform/Token.h"
#include "platform/UniqueHandle.h"
#include "ulog/LogFileApi.h"
#include "ulog/LogMerge.h"
#include "ulog/TrustedEntries.h"
#include "ulog/UlogReader.h"
#include "ulog/UlogWriter.h"

namespace sv {
namespace {

// Held while a registry key is saved to a backup file; restoring one also needs the restore
// privilege.
constexpr wchar_t kBackupPrivilege[] = L"SeBackupPrivilege";
constexpr wchar_t kRestorePrivilege[] = L"SeRestorePrivilege";
constexpr wchar_t kBackupPrefix[] = L"kv";
// GetTempFileNameW appends up to 14 characters to the folder; the result must fit in MAX_PATH.
constexpr DWORD kLongestTempFolder = MAX_PATH - 14;
constexpr DWORD kLogFileAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;  // 0x2021


// The folders a shortcut entry of a previous log may point into: the start menus (their program
// folders below them) and the desktops, for all users and for this one.
std::vector<std::wstring> ShortcutFolders() {
    // A folder the shell does not give (empty path) is left out.
    std::vector<std::wstring> folders;
    for (const int csidl : {CSIDL_COMMON_STARTMENU, CSIDL_STARTMENU, CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS,
                            CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_DESKTOPDIRECTORY}) {
        std::wstring path = TryShellFolderPath(csidl);
        if (!path.empty()) folders.push_back(std::move(path));
    }
    return folders;
}

// Attributes are cleared first because DeleteFileW fails on a read-only file, and the log's own
// files are written read-only; failures of both calls are ignored, so a missing path is no error.
void DeleteWhatever(const std::wstring& path) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}


// The first call gives the needed size including the terminator; a second result that does not fit
// below it counts as failure. An empty result makes SameAbsolutePath answer false.
std::vector<std::wstring> FullPathElements(const std::wstring& path) {
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return {};
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return {};
    full.resize(length);
    return path_text::Elements(full);
}

// SameFolder's questions answered from look-ups made once per path: the merge compares every old
// entry with every new one of its kind.
class FolderLookups final : public FolderComparison {
public:
    // Without an identity for either path there is no answer here, and SameFolder goes on to other
    // means.
    std::optional<bool> SameIdentity(const std::wstring& a, const std::wstring& b) override {
        const Facts& factsA = Lookup(a);
        const Facts& factsB = Lookup(b);
        if (!factsA.identity || !factsB.identity) return std::nullopt;
        return *factsA.identity == *factsB.identity;
    }

    bool SameAbsolutePath(const std::wstring& a, const std::wstring& b) override {
        const Facts& factsA = Lookup(a);
        return !factsA.elements.empty() && path_text::SameElementsIgnoringCase(factsA.elements, Lookup(b).elements);
    }

private:
    struct Facts {
        std::optional<FileIdentity> identity;  // of what the path leads to
        std::vector<std::wstring> elements;    // of the full path
    };

    // The cache is keyed by the exact string. References returned stay valid while later look-ups
    // insert, since unordered_map never moves its elements on rehash; SameIdentity relies on this
    // when it holds factsA across Lookup(b).
    const Facts& Lookup(const std::wstring& path) {
        const auto found = known_.find(path);
        if (found != known_.end()) return found->second;
        Facts facts;
        facts.identity = TryTargetIdentityOf(path);
        facts.elements = FullPathElements(path);
        return known_.emplace(path, std::move(facts)).first->second;
    }

    std::unordered_map<std::wstring, Facts> known_;
};

}  // namespace

// A fresh cache for each call, so nothing learnt here is kept for the next one.
bool SamePath(const std::wstring& a, const std::wstring& b) {
    FolderLookups lookups;
    return SameFolder(lookups, a, b);
}

UninstallLog::UninstallLog(Product product) : product_(std::move(product)), fileApi_(&SystemLogFileApi()) {}

LogEntry& UninstallLog::Append(LogEntryKind kind, std::int32_t value) {
    LogEntry& entry = entries_.emplace_back();
    entry.kind = kind;
    entry.value = value;
    return entry;
}

// Returns the backup's path, or an empty string on any failure. With no source, only a fresh
// unique name is returned, for a registry save. GetTempPathW's length is refused above
// kLongestTempFolder so the name GetTempFileNameW builds fits in name.
std::wstring UninstallLog::MakeBackup(const std::wstring* source, bool copy) {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > kLongestTempFolder) return std::wstring();
    wchar_t name[MAX_PATH] = {};
    if (GetTempFileNameW(folder, kBackupPrefix, 0, name) == 0) return std::wstring();
    // GetTempFileNameW with 0 creates an empty file to reserve the name; removing it lets the
    // MoveFileExW below, which does not replace, create the backup there.
    DeleteFileW(name);  // only the unique name is kept
    if (!source) return name;

    const DWORD attributes = GetFileAttributesW(source->c_str());
    const bool valid = attributes != INVALID_FILE_ATTRIBUTES;
    // Cleared so that a read-only source can be copied or moved; its own attributes are put back
    // afterwards.
    SetFileAttributesW(source->c_str(), FILE_ATTRIBUTE_NORMAL);
    if (copy) {
        if (CopyFileW(source->c_str(), name, FALSE)) {
            if (valid) {
                SetFileAttributesW(source->c_str(), attributes);
                SetFileAttributesW(name, attributes);
            }
            return name;
        }
        // Removes whatever the failed copy left under the backup name.
        DeleteFileW(name);
    } else if (MoveFileExW(source->c_str(), name, MOVEFILE_COPY_ALLOWED)) {
        if (valid) SetFileAttributesW(name, attributes);
        return name;
    }
    if (valid) SetFileAttributesW(source->c_str(), attributes);
    return std::wstring();
}

// Creates each missing prefix from the root down: with a root length of 3, "C:\A\B" tries "C:\A"
// and then "C:\A\B". Doubled separators give empty steps that are skipped. The first failed
// creation ends the walk, and only folders actually created are journaled, outer ones first.
void UninstallLog::CreateFolders(const std::wstring& path) {
    std::size_t pos = path_text::RootLength(path);
    while (pos < path.size()) {
        // find_first_of answers npos for the last element, and min turns it into the path's size.
        const std::size_t end = std::min(path.find_first_of(L"\\/", pos), path.size());
        if (end > pos) {
            const std::wstring prefix = path.substr(0, end);
            if (!IsFolder(prefix)) {
                SECURITY_ATTRIBUTES security{sizeof security, securedFolderDescriptor_, FALSE};
                const bool secured = securedFolderDescriptor_ && !securedFolder_.empty() &&
                                     path_text::SameTextIgnoringCase(prefix, securedFolder_);
                if (!CreateDirectoryW(prefix.c_str(), secured ? &security : nullptr)) return;
                SHChangeNotify(SHCNE_MKDIR, SHCNF_PATHW, prefix.c_str(), nullptr);
                LogEntry& entry = Append(LogEntryKind::CreatedFolder, kNoEntryValue);
                entry.path = prefix;
                entry.completed = true;
                // The identity lets Rollback delete only this folder and not something put in its
                // place later.
                entry.identity = TryIdentityOf(prefix);
            }
        }
        pos = end + 1;
    }
}

void UninstallLog::RecordFile(const std::wstring& path, std::int32_t payloadKind, bool keepInPlace) {
    outcomePending_ = true;
    // When MayActOn refuses, no folders are created and no backup is made, so an existing file is
    // marked unsavedOriginal and a rollback leaves it alone.
    const bool allowed = MayActOn(path);
    if (allowed) CreateFolders(path_text::Parent(path));
    LogEntry& entry = Append(LogEntryKind::InstalledFile, payloadKind);
    entry.path = path;
    if (IsFile(path)) {
        if (allowed) entry.backupPath = MakeBackup(&path, keepInPlace);
        entry.unsavedOriginal = entry.backupPath.empty();
        // Adopted only with a backup copy: keepInPlace with a failed copy leaves keptInPlace false
        // and unsavedOriginal true.
        entry.keptInPlace = keepInPlace && !entry.unsavedOriginal;
    }
}

void UninstallLog::NoteWrittenFile(const std::wstring& path, const FileIdentity& identity) {
    // Once CompleteLast has cleared the flag, a late note is ignored.
    if (!outcomePending_ || entries_.empty()) return;
    LogEntry& last = entries_.back();
    if (last.kind == LogEntryKind::InstalledFile && last.path == path) last.identity = identity;
}

void UninstallLog::RecordShortcut(int which, const std::wstring& folder) {
    if (which < MenuProgram || which > Desktop) return;
    outcomePending_ = true;
    CreateFolders(folder);
    // Relies on the shortcut kinds following MenuShortcut in the order of Shortcut: Desktop (2)
    // gives MenuShortcut plus 2.
    const auto kind = static_cast<LogEntryKind>(static_cast<int>(LogEntryKind::MenuShortcut) + which);
    LogEntry& entry = Append(kind, kNoEntryValue);
    const auto previous = std::find_if(previousEntries_.begin(), previousEntries_.end(),
                                       [kind](const LogEntry& old) { return old.kind == kind; });
    // Only the first previous entry of that kind is backed up. backupSource records where the
    // backup goes back to, because this entry's own path is set only by a successful CompleteLast.
    if (previous != previousEntries_.end() && IsFile(previous->path)) {
        entry.backupPath = MakeBackup(&previous->path, false);
        if (!entry.backupPath.empty()) entry.backupSource = previous->path;
    }
}

void UninstallLog::RecordUninstallKey(HKEY existingKey) {
    outcomePending_ = true;
    LogEntry& entry = Append(LogEntryKind::UninstallKey, kNoEntryValue);
    if (!existingKey) return;
    // Only a unique file name: the save writes the key into it.
    entry.backupPath = MakeBackup(nullptr, false);
    if (!entry.backupPath.empty()) {
        PrivilegeScope privilege{kBackupPrivilege};
        if (!TrySaveRegistryKey(existingKey, entry.backupPath)) {
            // Removes what a failed save may have left.
            DeleteWhatever(entry.backupPath);
            entry.backupPath.clear();
        }
    }
    // An existing key that could not be saved is left alone by a rollback rather than deleted.
    entry.unsavedOriginal = entry.backupPath.empty();
}

void UninstallLog::RecordClassesRoot() {
    outcomePending_ = true;
    Append(LogEntryKind::ClassesRoot, kNoEntryValue);
}

void UninstallLog::CompleteLast(bool outcome, const std::wstring& shortcutPath) {
    if (!outcomePending_) return;
    outcomePending_ = false;
    // The flag is cleared first, so a second call does nothing; the path is taken only on success.
    if (entries_.empty()) return;
    LogEntry& last = entries_.back();
    last.completed = outcome;
    if (outcome && !shortcutPath.empty()) last.path = shortcutPath;
}

bool UninstallLog::IsPreviousCompletedFile(const std::wstring& path) const {
    return std::any_of(previousEntries_.begin(), previousEntries_.end(), [&](const LogEntry& entry) {
        // Paths are compared as exact strings, letter case included.
        return entry.kind == LogEntryKind::InstalledFile && entry.completed && entry.path == path;
    });
}

void UninstallLog::RollbackFile(const LogEntry& entry) {
    // Reached for InstalledFile entries and for the three shortcut kinds. A shortcut entry's path
    // is set only when its creation succeeded, so an empty path has nothing to delete.
    const bool file = entry.kind == LogEntryKind::InstalledFile;
    if (file && entry.keptInPlace) {
        DeleteWhatever(entry.backupPath);  // the adopted file never left its place: the copy goes
        return;
    }
    if (file) {
        // Only what this run wrote, as long as it is still there; a file swapped in is left.
        if (!entry.unsavedOriginal && entry.identity) TryDeleteIfSame(entry.path, *entry.identity);
    } else if (!entry.unsavedOriginal && !entry.path.empty()) {
        DeleteWhatever(entry.path);
    }
    if (entry.backupPath.empty()) return;
    const std::wstring& target = entry.backupSource.empty() ? entry.path : entry.backupSource;
    // An empty target or one the path check refuses keeps the backup where it is.
    if (target.empty() || !MayActOn(target)) return;
    const DWORD attributes = GetFileAttributesW(entry.backupPath.c_str());
    const bool valid = attributes != INVALID_FILE_ATTRIBUTES;
    SetFileAttributesW(entry.backupPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    // A file's backup never replaces what is at its place now: that is not this run's.
    const DWORD replace = file ? 0 : MOVEFILE_REPLACE_EXISTING;
    if (MoveFileExW(entry.backupPath.c_str(), target.c_str(), MOVEFILE_COPY_ALLOWED | replace)) {
        if (valid) SetFileAttributesW(target.c_str(), attributes);
    } else if (valid) {
        SetFileAttributesW(entry.backupPath.c_str(), attributes);  // kept where it is rather than lost
    }
}

void UninstallLog::RollbackUninstallKey(const LogEntry& entry) {
    PrivilegeScope privileges{kRestorePrivilege, kBackupPrivilege};
    // Without the Uninstall root nothing is restored or deleted, and a saved copy stays in the
    // temp folder.
    const UniqueHKey root = OpenKeyForWritingNoThrow(HKEY_LOCAL_MACHINE, kUninstallRootKey);
    if (!root) return;
    if (!entry.backupPath.empty()) {
        // The saved copy is deleted only once it is back in the registry.
        if (TryRestoreRegistryKey(root.get(), product_.key, entry.backupPath)) DeleteWhatever(entry.backupPath);
    } else if (!entry.unsavedOriginal) {
        // A key this run created is deleted; an existing key that could not be saved is left.
        TryDeleteRegistryTree(root.get(), product_.key);
    }
}

void UninstallLog::Rollback() {
    // Reverse order undoes files before the folders holding them, and inner folders before outer
    // ones, since CreateFolders journals outer folders first.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        switch (it->kind) {
        case LogEntryKind::CreatedFolder:
            // Only the folder this run created (not a link or folder put in its place), if empty.
            if (it->identity && TryDeleteIfSame(it->path, *it->identity)) {
                SHChangeNotify(SHCNE_RMDIR, SHCNF_PATHW, it->path.c_str(), nullptr);
            }
            break;
        case LogEntryKind::UninstallKey:
            RollbackUninstallKey(*it);
            break;
        case LogEntryKind::ClassesRoot:
            // Nothing is undone for the registration run.
            break;
        default:
            RollbackFile(*it);
            break;
        }
    }
    // Entries are forgotten even where undoing them failed.
    entries_.clear();
}

bool UninstallLog::WriteAndCommit(const std::wstring& logPath, const std::wstring& installFolder,
                                  const std::wstring& startMenuFolder) {
    // One cache for the whole merge, so each path is looked up once however often it is compared.
    FolderLookups lookups;
    MergePreviousEntries(previousEntries_, entries_,
                         [&lookups](const std::wstring& a, const std::wstring& b) { return SameFolder(lookups, a, b); });

    UlogHeader header;
    header.productTitle = product_.displayTitle ? product_.displayTitle() : std::wstring();
    header.previousInstallText = previousInstallText_;
    header.installFolder = installFolder;
    header.startMenuFolder = startMenuFolder;
    header.productKey = product_.key;

    // The byte order mark comes first, then every formatted line as UTF-16LE bytes.
    std::vector<std::string> pieces{std::string(kUtf16LeByteOrderMark, sizeof kUtf16LeByteOrderMark)};
    for (const std::wstring& line : FormatUlogLines(header, entries_)) pieces.push_back(Utf16LeBytes(line));
    const bool written = ReplaceFileContents(*fileApi_, logPath, pieces, kLogFileAttributes);

    // Backups go whether or not the log was written, and their paths are cleared so that a later
    // Rollback no longer restores them.
    for (LogEntry& entry : entries_) {
        if (entry.backupPath.empty()) continue;
        DeleteWhatever(entry.backupPath);
        entry.backupPath.clear();
    }
    return written;
}

void UninstallLog::ReadPrevious(const std::wstring& path) {
    previousInstallPath_.clear();
    previousShortcutPath_.clear();
    previousInstallText_.clear();
    previousEntries_.clear();
    if (path.empty()) return;

    UniqueFileHandle file(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    UlogReader reader;
    char block[4096];
    // Reads in 4096-byte blocks. Finish is called only at the end of the file; a read error or a
    // refused block ends reading without it, and TakeResult gives what the reader holds by then.
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), block, sizeof block, &read, nullptr)) break;  // a read error ends reading
        if (read == 0) {
            reader.Finish();
            break;
        }
        if (!reader.Feed(std::string_view(block, read))) break;
    }
    PreviousLog previous = reader.TakeResult();
    previousInstallText_ = std::move(previous.installText);
    // Only what has the shape this program writes is used: a header path of another shape counts
    // as absent, and an entry of another shape is neither acted on nor carried into the new log.
    if (IsPlainDrivePath(previous.installPath) && IsFolder(previous.installPath))
        previousInstallPath_ = std::move(previous.installPath);
    if (IsPlainDrivePath(previous.shortcutPath) && IsFolder(previous.shortcutPath))
        previousShortcutPath_ = std::move(previous.shortcutPath);
    // The shortcut folders are asked of the shell at this moment, for all users and for the
    // current one.
    DropUntrustedEntries(previous.entries, ShortcutFolders());
    previousEntries_ = std::move(previous.entries);
}

}  // namespace sv
