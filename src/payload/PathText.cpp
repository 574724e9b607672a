/*
 * Implements the path arithmetic by scanning UTF-16 text, accepting both separators everywhere.
 * Roots are recognised by shape alone: a drive letter and colon, two leading separators followed
 * by server and share, or one separator. Case comparison and case keys use the user's locale on
 * Windows and towlower elsewhere, and the two must agree for keys to index what comparisons match.
 */
#include "payload/PathText.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cwctype>
#endif

#include <algorithm>

namespace sv::path_text {
namespace {

bool IsDriveLetter(Utf16Char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::size_t LeadingSeparators(Utf16View path) {
    std::size_t n = 0;
    while (n < path.size() && IsSeparator(path[n])) ++n;
    // The count is capped at two, so SameElements tells apart only relative, single-rooted and
    // double-separator paths. Three leading separators count the same as two.
    return std::min<std::size_t>(n, 2);
}

}  // namespace

std::size_t RootLength(Utf16View path) {
    if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
        // "C:\x" gives 3, but "C:x" gives only 2, because a drive-relative path keeps its
        // remainder outside the root.
        return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
    }
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // \\server\share: the root runs to the end of the share element.
        std::size_t i = 2;
        // Two elements are skipped, each with any separators before it. For example,
        // \\server\share\x gives 14, ending before the separator after share.
        for (int element = 0; element < 2; ++element) {
            while (i < path.size() && IsSeparator(path[i])) ++i;
            while (i < path.size() && !IsSeparator(path[i])) ++i;
        }
        return i;
    }
    return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

std::vector<Utf16String> Elements(Utf16View path) {
    std::vector<Utf16String> elements;
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && IsSeparator(path[i])) ++i;
        const std::size_t start = i;
        while (i < path.size() && !IsSeparator(path[i])) ++i;
        // Runs of separators, and leading or trailing ones, yield no empty elements: "/a//b/"
        // gives a and b.
        if (i > start) elements.emplace_back(path.substr(start, i - start));
    }
    return elements;
}

Utf16String Join(Utf16View base, Utf16View element) {
    Utf16String result(base);
    // An empty element returns base unchanged, and an empty base gets no separator, so Join("",
    // "x") is "x".
    if (element.empty()) return result;
    if (!result.empty() && !IsSeparator(result.back())) result.push_back(kSeparator);
    result.append(element);
    return result;
}

Utf16String FileName(Utf16View path) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (IsSeparator(path[i])) start = i + 1;
    }
    // Without a separator, a drive's colon ends the root, so "C:x" gives "x". A trailing separator
    // gives an empty name.
    if (start == 0 && path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') start = 2;
    return Utf16String(path.substr(start));
}

Utf16String Parent(Utf16View path) {
    const std::size_t root = RootLength(path);
    std::size_t end = path.size();
    while (end > root && IsSeparator(path[end - 1])) --end;  // trailing separators
    // For "C:\a\b\" the trailing separator is dropped, then "b" and its separator, leaving "C:\a".
    // "C:\a" yields "C:\", and a single relative "a" yields empty.
    if (end <= root) return Utf16String(path);              // a root is its own parent
    while (end > root && !IsSeparator(path[end - 1])) --end;  // the last element
    while (end > root && IsSeparator(path[end - 1])) --end;   // its separators
    return Utf16String(path.substr(0, end));
}

bool IsAbsolute(Utf16View path) {
    if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && IsSeparator(path[2])) return true;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return true;
#ifndef _WIN32
    if (!path.empty() && path[0] == '/') return true;
#endif
    return false;
}

bool SameElements(Utf16View a, Utf16View b) {
    return LeadingSeparators(a) == LeadingSeparators(b) && Elements(a) == Elements(b);
}

bool SameTextIgnoringCase(Utf16View a, Utf16View b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
#ifdef _WIN32
    // The lengths already match, so only the characters are compared. A failing call returns 0,
    // which is not CSTR_EQUAL and reads as different.
    return ::CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b.data(),
                            static_cast<int>(b.size())) == CSTR_EQUAL;
#else
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) return false;
    }
    return true;
#endif
}

Utf16String CaseKey(Utf16View text) {
    Utf16String key(text);
    if (key.empty()) return key;
#ifdef _WIN32
    ::LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_UPPERCASE, key.c_str(), static_cast<int>(key.size()), key.data(),
                   static_cast<int>(key.size()));
#else
    for (auto& c : key) c = static_cast<Utf16Char>(std::towlower(static_cast<wint_t>(c)));
#endif
    return key;
}

bool SameElementsIgnoringCase(const std::vector<Utf16String>& a, const std::vector<Utf16String>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Utf16String& x, const Utf16String& y) { return SameTextIgnoringCase(x, y); });
}

bool IsSameOrBelow(Utf16View path, Utf16View folder) {
    const auto folderElements = Elements(folder);
    const auto pathElements = Elements(path);
    // Only elements are compared, never the kind of root, and an empty folder contains nothing.
    // For example, "C:\a\b" is below "c:\A".
    if (folderElements.empty() || folderElements.size() > pathElements.size()) return false;
    return std::equal(folderElements.begin(), folderElements.end(), pathElements.begin(),
                      [](const Utf16String& x, const Utf16String& y) { return SameTextIgnoringCase(x, y); });
}

}  // namespace sv::path_text
