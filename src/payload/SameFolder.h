// Whether two paths name the same folder: the one test of the program, for the payload's shared
// folders and for the journal's merge of a previous installation's entries.
#pragma once

#include <optional>

#include "payload/Utf16.h"

namespace sv {

// The questions SameFolder asks of the file system. PayloadFileSystem answers them; the journal
// answers them from its look-ups, made once per path.
class FolderComparison {
public:
    virtual ~FolderComparison() = default;

    // Whether two existing paths are the same object (volume and file identity); nullopt when the
    // identity of either cannot be read.
    virtual std::optional<bool> SameIdentity(const Utf16String& a, const Utf16String& b) = 0;

    // Both made absolute, then compared element by element ignoring case, by the rule of
    // payload/PathText.h (SameElementsIgnoringCase).
    virtual bool SameAbsolutePath(const Utf16String& a, const Utf16String& b) = 0;
};

// The same elements with the same characters (path_text::SameElements); else, when the identity
// of both reads, the same identity; else the same absolute path ignoring case. So a path that no
// longer exists is compared by its text, by the locale-aware rule of PathText.
bool SameFolder(FolderComparison& files, const Utf16String& a, const Utf16String& b);

}  // namespace sv
