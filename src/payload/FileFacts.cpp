/*
 * Answers questions about paths through Win32 calls: attributes for the folder-or-file tests, an
 * identity made of the volume serial and the file index read from an open handle, and shell folder
 * paths. Each query reports failure as nullopt, false or empty and never raises. TryDeleteIfSame
 * opens once, compares the identity and deletes through that same handle.
 */
#include "payload/FileFacts.h"

#include <shlobj.h>

#include "platform/UnfollowedOpen.h"
#include "platform/UniqueHandle.h"

namespace sv {
namespace {

// An empty path is answered without asking the system. INVALID_FILE_ATTRIBUTES (missing or
// unreadable) becomes nullopt, so IsFolder and IsFile are then both false.
std::optional<DWORD> AttributesOf(const std::wstring& path) {
    if (path.empty()) return std::nullopt;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return attributes;
}

}  // namespace

bool IsFolder(const std::wstring& path) {
    const auto attributes = AttributesOf(path);
    return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsFile(const std::wstring& path) {
    const auto attributes = AttributesOf(path);
    return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<FileIdentity> TryIdentityOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) return std::nullopt;
    // The two 32-bit halves of the file index form one 64-bit number. With the volume serial it
    // names the file whatever path reached it.
    return FileIdentity{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

std::optional<FileIdentity> TryIdentityOf(const std::wstring& path) {
    const UniqueFileHandle handle = TryOpenWithoutFollowing(path, FILE_READ_ATTRIBUTES);
    if (!handle) return std::nullopt;
    return TryIdentityOf(handle.get());
}

std::optional<FileIdentity> TryTargetIdentityOf(const std::wstring& path) {
    // Without FILE_FLAG_OPEN_REPARSE_POINT the open follows links to their target. Backup
    // semantics lets the handle be a folder, and full sharing keeps other processes' open handles
    // from making it fail.
    const UniqueFileHandle handle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) return std::nullopt;
    return TryIdentityOf(handle.get());
}

bool TryDeleteIfSame(const std::wstring& path, const FileIdentity& identity) {
    if (path.empty()) return false;
    // DELETE is needed for the disposition below and FILE_WRITE_ATTRIBUTES for clearing read-only.
    const UniqueFileHandle handle =
        TryOpenWithoutFollowing(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
    if (!handle || TryIdentityOf(handle.get()) != identity) return false;
    FILE_BASIC_INFO basic{};
    if (::GetFileInformationByHandleEx(handle.get(), FileBasicInfo, &basic, sizeof basic) &&
        (basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
        basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
        // Zero attributes would leave the attributes unchanged, so a file left with no other
        // attribute is given FILE_ATTRIBUTE_NORMAL instead.
        if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        ::SetFileInformationByHandle(handle.get(), FileBasicInfo, &basic, sizeof basic);
    }
    // The deletion takes effect when the last handle closes. It fails for a folder that is not
    // empty.
    FILE_DISPOSITION_INFO disposition{TRUE};
    return ::SetFileInformationByHandle(handle.get(), FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

std::wstring TryShellFolderPath(int csidl, HWND owner) {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(owner, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    return path;
}

}  // namespace sv
