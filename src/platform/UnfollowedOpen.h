// Opening a path without following a link: a symbolic link or junction is opened itself, never
// what it points to; folders open too.
#pragma once

#include <windows.h>

#include <string>

#include "platform/UniqueHandle.h"

namespace sv {

// Opens path (an existing file or folder) with access, sharing read, write and delete. An empty
// handle on failure, with the system's error code.
UniqueFileHandle TryOpenWithoutFollowing(const std::wstring& path, DWORD access);

}  // namespace sv
