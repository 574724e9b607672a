// What the file system tells about a path: folder or file, the identity of what it names, the
// system's shell folders; and the one deletion that checks identity first. Answers never raise.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "payload/FileIdentity.h"

namespace sv {

// An existing folder (a link to a folder counts as one), or an existing file that is not a folder.
// An empty path is neither.
bool IsFolder(const std::wstring& path);
bool IsFile(const std::wstring& path);

// The identity of an open file or folder; nullopt when it cannot be read.
std::optional<FileIdentity> TryIdentityOf(HANDLE file);
// The identity of what path names, opened without following a link; nullopt when it cannot be read.
std::optional<FileIdentity> TryIdentityOf(const std::wstring& path);
// The identity of what path leads to, following links; nullopt when it cannot be read.
std::optional<FileIdentity> TryTargetIdentityOf(const std::wstring& path);

// Deletes the file or (empty) folder at path only when, opened without following a link, it has
// identity: through that handle, so that what is deleted is what was checked. A read-only file
// loses that attribute first. True when deleted.
bool TryDeleteIfSame(const std::wstring& path, const FileIdentity& identity);

// A shell folder (CSIDL) as the system reports it to this process, or empty. owner: the window
// of any user interface the system shows while answering.
std::wstring TryShellFolderPath(int csidl, HWND owner = nullptr);

}  // namespace sv
