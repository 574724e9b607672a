/*
 * Implements the payload file back-end on Win32. It prepares a destination by clearing read-only
 * attributes or creating missing parent folders, and opens unshared output files whose writes are
 * split into chunks. It reads files in 4 KiB blocks and answers the identity and absolute-path
 * questions that SameFolder asks. Each created file whose identity can be read is reported with
 * that identity to an optional listener. Retry pauses and shared-folder grants go through
 * replaceable callables. Inspect reports existence, kind, reparse status and link count without
 * following the path, and treats anything it cannot read as a reparse point.
 */
#include "payload/Win32FileSystem.h"

#include <algorithm>
#include <filesystem>
#include <ios>
#include <system_error>
#include <vector>

#include "payload/FileFacts.h"
#include "payload/OwnerWindow.h"
#include "payload/PathText.h"
#include "platform/SharedFolderSecurity.h"
#include "platform/UnfollowedOpen.h"
#include "platform/UniqueHandle.h"

namespace sv {
namespace {

// Output file over an owned handle; the identity is read once, from the open handle at
// construction, and is nullopt when it cannot be read.
class Win32OutputFile : public OutputFile {
public:
    explicit Win32OutputFile(UniqueFileHandle file) : file_(std::move(file)), identity_(TryIdentityOf(file_.get())) {}
    std::optional<FileIdentity> Identity() const override { return identity_; }
    void Write(const char* data, std::size_t size) override {
        while (size > 0) {
            // WriteFile takes a DWORD count, so each call writes at most 1 GiB (1 << 30); a 2.5
            // GiB buffer needs at least three calls, and a partial write only advances by the
            // bytes written.
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
            DWORD written = 0;
            // An empty handle, a failed call or a zero-byte write throws; the zero check keeps the
            // loop from spinning when nothing is written.
            if (!file_ || !::WriteFile(file_.get(), data, chunk, &written, nullptr) || written == 0) {
                throw std::ios_base::failure("cannot write the file");
            }
            data += written;
            size -= written;
        }
    }
    // Nothing happens when no handle is held; only a failed TryClose throws.
    void Close() override {
        if (file_ && !file_.TryClose()) throw std::ios_base::failure("cannot close the file");
    }

private:
    UniqueFileHandle file_;
    std::optional<FileIdentity> identity_;
};

// Clears the read-only attribute of the file a symbolic link points to.
void ClearTargetReadOnly(const std::wstring& link) {
    // Without FILE_FLAG_OPEN_REPARSE_POINT the open follows the link to its target, and
    // FILE_FLAG_BACKUP_SEMANTICS lets it open a folder target too; any failure leaves the target
    // unchanged, silently.
    UniqueFileHandle target(::CreateFileW(link.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    FILE_BASIC_INFO info{};
    if (target && ::GetFileInformationByHandleEx(target.get(), FileBasicInfo, &info, sizeof info) &&
        (info.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
        info.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
        // A FileAttributes of 0 means "leave unchanged" to SetFileInformationByHandle, so a file
        // whose only attribute was read-only gets FILE_ATTRIBUTE_NORMAL instead.
        if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        ::SetFileInformationByHandle(target.get(), FileBasicInfo, &info, sizeof info);
    }
}

// Creates folder and its missing ancestors.
void CreateFolders(const std::wstring& folder) {
    std::vector<std::wstring> missing;
    // Walks up from folder, collecting every path that does not exist, deepest first, until an
    // existing ancestor is reached; for C:\a\b\c with only C:\a present, it collects c and then b.
    for (std::wstring current = folder; ::GetFileAttributesW(current.c_str()) == INVALID_FILE_ATTRIBUTES;) {
        missing.push_back(current);
        std::wstring parent = path_text::Parent(current);
        // A parent that is empty or no shorter than the current path means the walk reached a
        // root, so the loop always ends.
        if (parent.empty() || parent.size() >= current.size()) break;
        current = std::move(parent);
    }
    // Creates from the shallowest missing level down, because CreateDirectoryW makes one level
    // only.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::CreateDirectoryW(it->c_str(), nullptr)) continue;
        const DWORD error = ::GetLastError();
        if (error == ERROR_ALREADY_EXISTS && IsFolder(*it)) continue;  // created meanwhile
        throw std::filesystem::filesystem_error("create_directories", std::filesystem::path(folder),
                                                std::error_code(static_cast<int>(error), std::system_category()));
    }
}

std::wstring FullPath(const std::wstring& path) {
    // The first call, with size 0, returns the length including the terminator; the second returns
    // the length without it.
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return {};
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    // A success is shorter than needed and trims the terminator; 0 or a longer result (the needed
    // length changed between calls) leaves an empty string.
    full.resize(length < needed ? length : 0);
    return full;
}

}  // namespace

// Default grant: shared folders are opened to users through TrySecureSharedFolder.
Win32FileSystem::Win32FileSystem() : grant_(&TrySecureSharedFolder) {}

// For an existing path only the read-only attribute is cleared: on the link's target for a reparse
// point, on the file itself otherwise, and folders are left alone; for a missing path the parent
// folders are created.
void Win32FileSystem::PrepareDestination(const Utf16String& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            ClearTargetReadOnly(path);
        } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && (attributes & FILE_ATTRIBUTE_READONLY)) {
            // For example, READONLY|ARCHIVE becomes ARCHIVE, and READONLY alone becomes 0, which
            // is replaced by FILE_ATTRIBUTE_NORMAL.
            const DWORD cleared = attributes & ~FILE_ATTRIBUTE_READONLY;
            ::SetFileAttributesW(path.c_str(), cleared ? cleared : FILE_ATTRIBUTE_NORMAL);
        }
        return;
    }
    // A path without a parent creates nothing.
    const std::wstring parent = path_text::Parent(path);
    if (!parent.empty()) CreateFolders(parent);
}

std::unique_ptr<OutputFile> Win32FileSystem::CreateOutputFile(const Utf16String& path) {
    // CREATE_ALWAYS truncates an existing file, and sharing mode 0 keeps other opens out while the
    // handle lives.
    UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0 /* no sharing */, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throw std::ios_base::failure("cannot open the file for writing");
    auto output = std::make_unique<Win32OutputFile>(std::move(file));
    // The listener hears of the file before any data is written, and only when the identity could
    // be read.
    if (createdFileListener_) {
        if (const auto identity = output->Identity()) createdFileListener_(path, *identity);
    }
    return output;
}

ReadOutcome Win32FileSystem::ReadBlocks(const Utf16String& path, const BlockSink& sink) {
    // Reads the last error when called, so it must run directly after the failing API call.
    const auto outcome = [] {
        return ::GetLastError() == ERROR_SHARING_VIOLATION ? ReadOutcome::sharing_violation : ReadOutcome::failed;
    };
    // Sharing read only: a file another process holds for writing fails with a sharing violation,
    // which is reported apart from other failures.
    UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return outcome();
    char block[4096];
    for (;;) {
        DWORD read = 0;
        // A read error mid-file returns after the sink has already received the earlier blocks.
        if (!::ReadFile(file.get(), block, sizeof block, &read, nullptr)) return outcome();
        // A successful read of zero bytes marks the end of the file.
        if (read == 0) return ReadOutcome::complete;
        sink(block, read);
    }
}

void Win32FileSystem::PauseBeforeRetry() {
    constexpr DWORD kRetryPause = 1000;
    // Waits 1000 ms through the callable set by SetPause, else with Sleep.
    if (pause_) {
        pause_(kRetryPause);
    } else {
        ::Sleep(kRetryPause);
    }
}

Utf16String Win32FileSystem::ShellFolder(int csidl) { return TryShellFolderPath(csidl, OwnerWindow()); }

bool Win32FileSystem::IsFolder(const Utf16String& path) { return sv::IsFolder(path); }

// When a's identity cannot be read, b is not looked up; either nullopt lets SameFolder fall back
// to comparing absolute paths.
std::optional<bool> Win32FileSystem::SameIdentity(const Utf16String& a, const Utf16String& b) {
    const auto first = Identity(a);
    if (!first) return std::nullopt;
    const auto second = Identity(b);
    if (!second) return std::nullopt;
    return *first == *second;
}

std::optional<FileIdentity> Win32FileSystem::Identity(const Utf16String& path) { return TryTargetIdentityOf(path); }

// Prefixes each element of the full path with a backslash and its CaseKey, e.g. elements "C:" and
// "Dir" give "\" + CaseKey("C:") + "\" + CaseKey("Dir"); a path FullPath cannot resolve is keyed
// from an empty string.
Utf16String Win32FileSystem::AbsolutePathKey(const Utf16String& path) {
    std::wstring key;
    for (const auto& element : path_text::Elements(FullPath(path))) {
        key += L'\\';
        key += path_text::CaseKey(element);
    }
    return key;
}

bool Win32FileSystem::SameAbsolutePath(const Utf16String& a, const Utf16String& b) {
    const auto elementsA = path_text::Elements(FullPath(a));
    // When a cannot be resolved or has no elements, it compares unequal to everything, even to
    // itself.
    return !elementsA.empty() && path_text::SameElementsIgnoringCase(elementsA, path_text::Elements(FullPath(b)));
}

void Win32FileSystem::GrantUsersFullAccess(const Utf16String& folder) {
    // An empty grant callable does nothing, and the grant's bool result is dropped.
    if (grant_) grant_(folder);
}

PathFacts Win32FileSystem::Inspect(const Utf16String& path) {
    PathFacts facts;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        // Only not-found errors report the path as missing; any other error marks it existing and
        // a reparse point, so callers refuse it.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return facts;
        facts.exists = facts.reparsePoint = true;  // there, but not to be inspected: refused
        return facts;
    }
    facts.exists = true;
    facts.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.reparsePoint = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // Opens the named entry itself rather than a link's target, so the attributes and link count
    // belong to the path as named.
    const UniqueFileHandle handle = TryOpenWithoutFollowing(path, FILE_READ_ATTRIBUTES);
    BY_HANDLE_FILE_INFORMATION info{};
    // A failed open or query is also treated as a reparse point, so the path is refused rather
    // than trusted.
    if (!handle || !::GetFileInformationByHandle(handle.get(), &info)) {
        facts.reparsePoint = true;
        return facts;
    }
    facts.reparsePoint = facts.reparsePoint || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // A count above 1 shows that the file has other hard links.
    facts.linkCount = info.nNumberOfLinks;
    return facts;
}

}  // namespace sv
