// Path arithmetic on UTF-16 text, the same on every platform: both "\" and "/" separate elements,
// the platform's own separator is inserted when joining. This is the one place of the program's
// path rules: root, parent folder, elements and the comparison of paths ignoring letter case.
//
// Letter case: paths are compared by THE rule of the payload, locale-aware. On Windows two texts are
// the same ignoring case when they have the same length and CompareStringW of the user's locale
// with NORM_IGNORECASE finds them equal; the key that stands for such texts (to index them) is their
// upper case in the user's locale (LCMapStringW, LCMAP_UPPERCASE). Elsewhere (host tools, native
// tests) both are the C library's towlower of every character.
#pragma once

#include <cstddef>
#include <vector>

#include "payload/Utf16.h"

namespace sv::path_text {

#ifdef _WIN32
inline constexpr Utf16Char kSeparator = L'\\';
#else
inline constexpr Utf16Char kSeparator = u'/';
#endif

constexpr bool IsSeparator(Utf16Char c) noexcept { return c == '\\' || c == '/'; }

// Length of the root: "C:\" 3, "C:" 2, "\\server\share" up to the end of the share element,
// "\" or "/" 1, a relative path 0.
std::size_t RootLength(Utf16View path);

// The non-empty elements between separators, in order.
std::vector<Utf16String> Elements(Utf16View path);

// base + element, inserting a separator unless base is empty or already ends with one.
Utf16String Join(Utf16View base, Utf16View element);

// The last element: what follows the last separator (or a drive's colon).
Utf16String FileName(Utf16View path);

// The folder holding path. A root ("C:\", "\\server\share", "/") is its own parent; a single
// relative element has the empty parent.
Utf16String Parent(Utf16View path);

// A drive letter, a colon and a separator; or two leading separators (network or device path).
// Outside Windows a single leading "/" counts too.
bool IsAbsolute(Utf16View path);

// Same elements with exactly the same characters, and the same kind of root.
bool SameElements(Utf16View a, Utf16View b);

// The house's comparison ignoring letter case (see the top of this file). Empty texts are the same.
bool SameTextIgnoringCase(Utf16View a, Utf16View b);

// The case-folded key of text: equal keys for texts that SameTextIgnoringCase takes as the same.
Utf16String CaseKey(Utf16View text);

// As many elements, each the same ignoring case (SameTextIgnoringCase).
bool SameElementsIgnoringCase(const std::vector<Utf16String>& a, const std::vector<Utf16String>& b);

// Whether path is folder or lies below it: folder's elements (at least one) begin path's elements,
// each the same ignoring case.
bool IsSameOrBelow(Utf16View path, Utf16View folder);

}  // namespace sv::path_text
