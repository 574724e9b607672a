/*
 * Filters the entries of a previously written uninstall log down to those whose paths have the
 * shape this installer writes. IsPlainDrivePath checks the drive prefix and then each element
 * between separators. IsBelowFolder and the ".lnk" ending check confine shortcut paths to the
 * given folders. IsTrustedEntry picks the test by entry kind, and DropUntrustedEntries applies it
 * to a whole list in place.
 */
#include "ulog/TrustedEntries.h"

#include <algorithm>

#include "payload/PathText.h"

namespace sv {
namespace {

using path_text::IsSeparator;

// Any separator matches any other; the rest by the house's rule of letter case (PathText.h).
bool SameCharacter(Utf16Char a, Utf16Char b) {
    return (IsSeparator(a) && IsSeparator(b)) || path_text::SameTextIgnoringCase(Utf16View(&a, 1), Utf16View(&b, 1));
}

// Compares the last ending.size() characters of text with ending; the size test comes first so
// that text.end() minus that size stays inside text. An empty ending always matches.
bool EndsWithIgnoringCase(Utf16View text, Utf16View ending) {
    return text.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                      SameCharacter);
}

// An element that Windows reads as "." or ".." once it has trimmed trailing dots and spaces.
bool IsDotsOnly(Utf16View element) {
    return std::all_of(element.begin(), element.end(), [](Utf16Char c) { return c == '.' || c == ' '; });
}

}  // namespace

bool IsPlainDrivePath(Utf16View path) {
    // Only an ASCII letter, a colon and a separator open a plain path, so "\\server\share",
    // "\\?\..." and a bare "C:" all fail here.
    const bool drive = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && IsSeparator(path[2]);
    if (!drive) return false;
    std::size_t pos = 3;
    // Walks the elements between separators: for "C:\a\" the first pass takes "a" (pos 3, end 4),
    // then pos becomes 5, equal to the size, and the loop stops; "C:\" alone never enters the loop
    // and passes.
    while (pos < path.size()) {
        std::size_t end = pos;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        const Utf16View element = path.substr(pos, end - pos);
        // An empty element ("C:\a\\b") is harmless and trailing separators are allowed.
        if (!element.empty() && IsDotsOnly(element)) return false;
        if (element.find(':') != Utf16View::npos) return false;
        pos = end + 1;
    }
    return true;
}

bool IsBelowFolder(Utf16View path, Utf16View folder) {
    while (!folder.empty() && IsSeparator(folder.back())) folder.remove_suffix(1);
    // Example: folder "C:\M" (4 characters) and path "C:\M\" (5) fail here, since there is no room
    // for anything below the folder.
    if (folder.empty() || path.size() <= folder.size() + 1) return false;
    if (!std::equal(folder.begin(), folder.end(), path.begin(), SameCharacter)) return false;
    if (!IsSeparator(path[folder.size()])) return false;
    const Utf16View rest = path.substr(folder.size() + 1);
    // The remainder must hold a non-separator, so "C:\M\\" is not below "C:\M".
    return std::any_of(rest.begin(), rest.end(), [](Utf16Char c) { return !IsSeparator(c); });
}

bool IsTrustedEntry(const LogEntry& entry, const std::vector<Utf16String>& shortcutFolders) {
    switch (entry.kind) {
    case LogEntryKind::CreatedFolder:
    case LogEntryKind::InstalledFile:
        return IsPlainDrivePath(entry.path);
    case LogEntryKind::MenuShortcut:
    case LogEntryKind::UninstallShortcut:
    case LogEntryKind::DesktopShortcut:
        // A shortcut that was never created has no path.
        if (entry.path.empty()) return true;
        return IsPlainDrivePath(entry.path) && EndsWithIgnoringCase(entry.path, SV_UTF16(".lnk")) &&
               std::any_of(shortcutFolders.begin(), shortcutFolders.end(), [&](const Utf16String& folder) {
                   // A folder the caller gives must itself be a plain drive path before any entry
                   // can count as below it.
                   return IsPlainDrivePath(folder) && IsBelowFolder(entry.path, folder);
               });
    case LogEntryKind::UninstallKey:
    case LogEntryKind::ClassesRoot:
        return entry.path.empty();
    }
    // A kind value outside the enumerators reaches this line, so such an entry is refused and
    // dropped.
    return false;
}

void DropUntrustedEntries(LogEntryList& entries, const std::vector<Utf16String>& shortcutFolders) {
    entries.remove_if([&](const LogEntry& entry) { return !IsTrustedEntry(entry, shortcutFolders); });
}

}  // namespace sv
