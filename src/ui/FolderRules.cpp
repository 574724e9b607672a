/*
 * Implements the folder path rules with plain string work and the shell's path functions. Texts
 * are split into elements at either separator, compared element by element ignoring case, and
 * joined back with backslashes. Relative, combined and full paths come from platform functions
 * that write into MAX_PATH buffers, so each such helper first refuses longer input.
 * ValidateTypedFolder runs trimming, length, drive and containment checks in turn and stops at the
 * first failure, leaving accepted false and errorCode set.
 */
#include "ui/FolderRules.h"

#include <shlwapi.h>

#include <vector>

#include "payload/PathText.h"

namespace sv::ui {
namespace {

// An HRESULT, not a plain system error code, which TypedFolder::errorCode allows; it is returned
// both for an overlong typed text and for an overlong full path.
constexpr std::int32_t kFileNameTooLong = static_cast<std::int32_t>(0x800700CE);

// Drops only one trailing separator, so "C:\\" becomes "C:\".
std::wstring WithoutTrailingBackslash(std::wstring path) {
    if (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

// Every piece between separators, empty ones included, so that joining them gives the text back
// (a network path keeps its leading separators); path_text::Elements drops the empty ones.
std::vector<std::wstring> Pieces(const std::wstring& path) {
    std::vector<std::wstring> elements;
    std::size_t start = 0;
    // The loop runs while start equals the size, so a trailing separator yields a final empty
    // piece and an empty path yields one empty piece.
    while (start <= path.size()) {
        const std::size_t end = path.find_first_of(L"\\/", start);
        elements.push_back(path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    return elements;
}

// True when the last `count` elements of `folder` equal the first `count` of `suffix`.
bool EndsWith(const std::vector<std::wstring>& folder, const std::vector<std::wstring>& suffix, std::size_t count) {
    // A count larger than the folder cannot match, which also covers folders with fewer elements
    // than the suffix.
    if (count > folder.size()) return false;
    const std::size_t offset = folder.size() - count;
    for (std::size_t i = 0; i < count; ++i)
        if (!path_text::SameTextIgnoringCase(folder[offset + i], suffix[i])) return false;
    return true;
}

// Elements before `from` are skipped and the rest are joined with backslashes, whatever separator
// they had.
std::wstring Joined(const std::vector<std::wstring>& elements, std::size_t from) {
    std::wstring text;
    for (std::size_t i = from; i < elements.size(); ++i) {
        if (i > from) text += L'\\';
        text += elements[i];
    }
    return text;
}

bool ValidPathCharacters(const std::wstring& path) {
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == L'/') continue;  // a separator, as "\" (the path functions disagree about it)
        const UINT type = PathGetCharTypeW(path[i]);
        if (type == GCT_INVALID || (type & GCT_WILD) != 0) return false;
        // A colon is accepted only as the drive colon at index 1, so "C:\a:b" fails.
        if (path[i] == L':' && i != 1) return false;
    }
    return true;
}

std::wstring Canonical(const std::wstring& path) {
    // PathCanonicalizeW needs a MAX_PATH buffer; longer or failing input comes back unchanged.
    if (path.size() >= MAX_PATH) return path;
    wchar_t canonical[MAX_PATH] = {};
    if (!PathCanonicalizeW(canonical, path.c_str())) return path;
    return canonical;
}

}  // namespace

bool IsBareDrive(const std::wstring& path) { return path.size() == 2 && path[1] == L':' && IsCharAlphaW(path[0]); }

std::optional<std::wstring> RelativeFolderText(const std::wstring& base, const std::wstring& folder) {
    // The platform call works in MAX_PATH buffers and cannot relate empty paths, so these cases
    // answer none instead of calling it.
    if (base.empty() || folder.empty() || base.size() >= MAX_PATH || folder.size() >= MAX_PATH) return std::nullopt;
    wchar_t relative[MAX_PATH] = {};
    if (!PathRelativePathToW(relative, base.c_str(), FILE_ATTRIBUTE_DIRECTORY, folder.c_str(), FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    const std::wstring text = relative;
    // Equal folders give "." (or ".\"), reported as the empty text that the header promises for
    // the same folder.
    if (text == L"." || text == L".\\") return std::wstring{};
    // Canonicalising would drop the leading ".." of a folder outside the base (..\x became
    // \x, a folder at the root of the drive): such a text keeps its ".." so that it combines back.
    if (text.starts_with(L"..")) return text;
    // For base "C:\Apps" and folder "C:\Apps\Tool" the relative text starts with ".\", and
    // canonicalising turns it into "Tool".
    return Canonical(text);
}

std::wstring CombineFolder(const std::wstring& base, const std::wstring& text) {
    wchar_t combined[MAX_PATH] = {};
    if (base.size() >= MAX_PATH || text.size() >= MAX_PATH) return base;
    // An empty base is passed as null, so the text alone is combined; on failure the base is
    // returned unchanged.
    if (PathCombineW(combined, base.empty() ? nullptr : base.c_str(), text.c_str()) == nullptr) return base;
    return combined;
}

std::wstring JoinWithSuffix(const std::wstring& folder, const std::wstring& suffix) {
    const std::wstring base = WithoutTrailingBackslash(folder);
    const std::wstring tail = WithoutTrailingBackslash(suffix);
    // With nothing to append the folder is returned as given, trailing separator included, unlike
    // the other results, which come from the trimmed base.
    if (tail.empty()) return folder;
    const std::vector<std::wstring> folderElements = Pieces(base);
    const std::vector<std::wstring> suffixElements = Pieces(tail);
    // Tries the longest overlap first. For "C:\Apps\Vendor" with "Vendor\Tool", count 2 compares
    // "Apps","Vendor" with "Vendor","Tool" and fails; count 1 matches "Vendor", so the result is
    // "C:\Apps\Vendor\Tool".
    for (std::size_t count = suffixElements.size(); count > 0; --count) {
        if (!EndsWith(folderElements, suffixElements, count)) continue;
        // The whole suffix is already at the end, so nothing is added.
        if (count == suffixElements.size()) return base;
        return base + L'\\' + Joined(suffixElements, count);
    }
    // No overlap at all: the whole suffix is appended.
    return base + L'\\' + tail;
}

std::wstring RemoveSuffix(const std::wstring& folder, const std::wstring& suffix) {
    const std::wstring tail = WithoutTrailingBackslash(suffix);
    if (tail.empty()) return folder;
    const std::vector<std::wstring> folderElements = Pieces(WithoutTrailingBackslash(folder));
    const std::vector<std::wstring> suffixElements = Pieces(tail);
    // Only a complete match is removed; a partial overlap leaves the folder unchanged.
    if (!EndsWith(folderElements, suffixElements, suffixElements.size())) return folder;
    std::vector<std::wstring> kept(folderElements.begin(), folderElements.end() - static_cast<std::ptrdiff_t>(suffixElements.size()));
    std::wstring result = Joined(kept, 0);
    // Removing "Tool" from "C:\Tool" leaves the elements "C:", which becomes "C:\" so that it
    // stays the root instead of a drive-relative text.
    if (IsBareDrive(result)) result += L'\\';
    return result;
}

std::wstring CleanSuffix(const std::wstring& suffix) {
    std::wstring cleaned = suffix;
    while (!cleaned.empty() && cleaned.back() == L'.') cleaned.pop_back();
    for (const wchar_t c : cleaned) {
        const UINT type = PathGetCharTypeW(c);
        // One bad character empties the whole suffix rather than dropping that character;
        // separators pass, so a suffix can have several elements.
        if (type == GCT_INVALID || (type & GCT_WILD) != 0 || c == L':') return {};
    }
    return cleaned;
}

bool IsFolderOnDrive(const std::wstring& path) {
    if (path.size() < 3) return false;
    const wchar_t drive = path[0];
    const bool letter = (drive >= L'A' && drive <= L'Z') || (drive >= L'a' && drive <= L'z');
    return letter && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/') && ValidPathCharacters(path);
}

TypedFolder ValidateTypedFolder(const std::wstring& typed, const std::optional<std::wstring>& base) {
    TypedFolder result;
    std::wstring text = typed;
    const std::size_t first = text.find_first_not_of(L' ');
    // Only spaces are trimmed; an all-space text becomes empty and is refused below.
    text = first == std::wstring::npos ? std::wstring{} : text.substr(first, text.find_last_not_of(L' ') - first + 1);
    text = WithoutTrailingBackslash(text);
    // For "  D:  " the trimmed text "D:" becomes "D:\", so a bare drive means its root and not the
    // drive's current folder.
    if (IsBareDrive(text)) text += L'\\';
    // The length limit is checked on the typed text before it is combined with the base; the
    // combined full path is limited again below.
    if (text.size() > static_cast<std::size_t>(kMaxPathText)) {
        result.errorCode = kFileNameTooLong;
        return result;
    }
    // Without a base only an absolute drive path is accepted; with a base any non-empty text may
    // be relative.
    if (text.empty() || (!base && !IsFolderOnDrive(text))) {
        result.errorCode = ERROR_BAD_PATHNAME;
        return result;
    }
    // An absolute text replaces the base here, and the containment check below still applies to
    // it.
    if (base) text = CombineFolder(*base, text);
    wchar_t full[MAX_PATH] = {};
    // The full path resolves "." and ".." elements, so "..\x" under a base points outside it and
    // is caught by the check that follows.
    const DWORD length = GetFullPathNameW(text.c_str(), MAX_PATH, full, nullptr);
    // A result of MAX_PATH or more means the buffer was too small for the full path.
    if (length >= MAX_PATH) {
        result.errorCode = kFileNameTooLong;
        return result;
    }
    // A full path must still be an absolute drive path with valid characters and, when a base is
    // given, lie at or below it.
    if (length == 0 || !IsFolderOnDrive(full) || (base && !path_text::IsSameOrBelow(full, *base))) {
        result.errorCode = ERROR_BAD_PATHNAME;
        return result;
    }
    result.accepted = true;
    result.fullPath = full;
    return result;
}

}  // namespace sv::ui
