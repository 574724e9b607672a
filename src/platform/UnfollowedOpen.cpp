/*
 * Opens an existing path with CreateFileW, where backup semantics allow folder handles and the
 * reparse-point flag opens a link itself.
 */
#include "platform/UnfollowedOpen.h"

namespace sv {

UniqueFileHandle TryOpenWithoutFollowing(const std::wstring& path, DWORD access) {
    return UniqueFileHandle(::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

}  // namespace sv
