/*
 * Decides whether two paths name one folder: same text elements first, then file identity, then
 * case-insensitive absolute paths.
 */
#include "payload/SameFolder.h"

#include "payload/PathText.h"

namespace sv {

bool SameFolder(FolderComparison& files, const Utf16String& a, const Utf16String& b) {
    if (path_text::SameElements(a, b)) return true;
    if (const auto same = files.SameIdentity(a, b)) return *same;
    return files.SameAbsolutePath(a, b);
}

}  // namespace sv
