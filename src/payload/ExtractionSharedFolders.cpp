// The shared-folder list of an extraction: registering a folder once (indexed by text, file
// identity and absolute-path key), and opening the registered folders to the users once they exist.
#include <algorithm>

#include "payload/ExtractionState.h"
#include "payload/PathText.h"
#include "payload/SameFolder.h"

namespace sv {

std::vector<std::size_t> ExtractionState::SharedFolderCandidates(const Utf16String& folder,
                                                                const std::optional<FileIdentity>& identity,
                                                                const Utf16String& key) const {
    std::vector<std::size_t> candidates;
    const auto add = [&](const auto& map, const auto& value) {
        const auto found = map.find(value);
        if (found == map.end()) return;
        for (const std::size_t i : found->second) {
            if (std::find(candidates.begin(), candidates.end(), i) == candidates.end()) candidates.push_back(i);
        }
    };
    add(sharedIndex_.byText, folder);
    if (identity) {
        // SameFolder decides by identity against folders whose identity reads, by path otherwise.
        add(sharedIndex_.byIdentity, *identity);
        if (!key.empty()) add(sharedIndex_.byKeyNoIdentity, key);
    } else if (!key.empty()) {
        add(sharedIndex_.byKey, key);
    }
    return candidates;
}

void ExtractionState::RegisterSharedFolder(const Utf16String& folder) {
    // The same text again (the same destination in many entries) needs no file-system question.
    if (const auto same = sharedIndex_.byText.find(folder); same != sharedIndex_.byText.end()) {
        for (const std::size_t i : same->second) {
            if (SameFolder(folder, sharedFolders_[i].folderPath)) return;
        }
    }
    const auto identity = fileSystem_.Identity(folder);
    const Utf16String key = fileSystem_.AbsolutePathKey(folder);
    for (const std::size_t i : SharedFolderCandidates(folder, identity, key)) {
        if (SameFolder(folder, sharedFolders_[i].folderPath)) return;
    }
    const std::size_t index = sharedFolders_.size();
    sharedFolders_.push_back({folder, false});
    ++unsecuredFolders_;
    sharedIndex_.byText[folder].push_back(index);
    if (identity) sharedIndex_.byIdentity[*identity].push_back(index);
    if (!key.empty()) {
        sharedIndex_.byKey[key].push_back(index);
        if (!identity) sharedIndex_.byKeyNoIdentity[key].push_back(index);
    }
}

void ExtractionState::SecureSharedFolders(const Utf16String& fileFolder) {
    if (unsecuredFolders_ == 0) return;
    // Each registered folder is looked for among the existing folders from the file's folder up
    // to the root; the walk is the same for all of them, so it is made once.
    std::vector<std::size_t> found;
    try {
        Utf16String current = fileFolder;
        while (fileSystem_.IsFolder(current)) {
            try {
                const auto identity = fileSystem_.Identity(current);
                for (const std::size_t i :
                     SharedFolderCandidates(current, identity, fileSystem_.AbsolutePathKey(current))) {
                    if (!sharedFolders_[i].secured && SameFolder(current, sharedFolders_[i].folderPath)) {
                        found.push_back(i);
                    }
                }
            } catch (...) {
                // this folder of the walk is left out; the others are still looked at
            }
            Utf16String parent = path_text::Parent(current);
            if (parent.size() >= current.size()) break;  // the root
            current = std::move(parent);
        }
    } catch (...) {
        // the walk ends here; the folders found so far are secured
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (const std::size_t i : found) {  // in the order of the list
        try {
            guard_->Check(sharedFolders_[i].folderPath);
        } catch (...) {
            continue;  // a link there: not opened to the users; the next file looks again
        }
        sharedFolders_[i].secured = true;
        --unsecuredFolders_;
        try {
            fileSystem_.GrantUsersFullAccess(sharedFolders_[i].folderPath);
        } catch (...) {
            // the grant's failure is not reported; the folder stays marked as secured
        }
    }
}

bool ExtractionState::SameFolder(const Utf16String& a, const Utf16String& b) {
    return sv::SameFolder(fileSystem_, a, b);
}

}  // namespace sv
