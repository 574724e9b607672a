// The path rules of the folders the path and shortcut pages accept: relative texts against a base,
// the product's folder name appended without repeating it, the texts an installation or start-menu
// folder may be (empty, relative and network paths are not), and the check of a typed folder.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace sv::ui {

// Longest text of a folder edit box (the platform's path buffer).
inline constexpr int kMaxPathText = 260;

// `folder` relative to `base` (both folders) by the platform's relative-path rule, canonicalised
// (no leading ".\"); empty when both are the same folder; none when no relative path exists
// (another drive, an empty path).
std::optional<std::wstring> RelativeFolderText(const std::wstring& base, const std::wstring& folder);
// `text` combined with `base` by the platform's path-combination rule (an absolute text
// replaces the base); `base` when the combination fails.
std::wstring CombineFolder(const std::wstring& base, const std::wstring& text);

// The overlap rule: `folder` joined with `suffix` so that elements already at the end of the
// folder are not repeated (compared element by element, ignoring case).
std::wstring JoinWithSuffix(const std::wstring& folder, const std::wstring& suffix);
// `folder` without the trailing elements of `suffix` when it ends with all of them, else itself.
std::wstring RemoveSuffix(const std::wstring& folder, const std::wstring& suffix);
// The suffix the picker appends: trailing "." removed; empty when a character is not valid in a
// path or is a wildcard.
std::wstring CleanSuffix(const std::wstring& suffix);

// True for an absolute path on a drive letter ("X:\" and what follows) whose characters are all
// valid in a path: what a folder of ours may be. Empty, relative ("Apps", "\Apps", "C:Apps"),
// network ("\\server\share") and device ("\\?\C:\") paths are not.
bool IsFolderOnDrive(const std::wstring& path);

// A folder typed into the browser's edit box, checked: trimmed, a trailing "\" removed, a bare
// drive completed with "\"; relative texts are taken against `base` (the root's parent) when
// there is one and must then stay inside it; without a base the text must be a folder on a drive
// (IsFolderOnDrive). An empty text is refused: it would name the folder the installer happened to
// be started from. The full path's characters must all be valid in a path.
struct TypedFolder {
    bool accepted = false;
    std::wstring fullPath;     // when accepted
    std::int32_t errorCode = 0;  // system error or HRESULT to show when refused
};
TypedFolder ValidateTypedFolder(const std::wstring& typed, const std::optional<std::wstring>& base);

// A drive letter and its colon alone ("C:").
bool IsBareDrive(const std::wstring& path);

}  // namespace sv::ui
