// The folders the library set-up keeps for the whole run: known folders of this machine and
// user, read once at start-up (not verified on disk).
#pragma once

#include <string>

namespace sv {

struct KnownFolders {
    std::wstring documents;
    std::wstring publisherProgramData;  // ProgramData\Kavrenco
    std::wstring publisherAppData;      // roaming AppData\Kavrenco
};

// Reads the known folders into the process-wide set; raises std::runtime_error when the system
// cannot name one, or a joined path exceeds MAX_PATH.
void ReadLibraryFolders();
// The folders of the last ReadLibraryFolders (empty texts before it).
const KnownFolders& LibraryFolders();

}  // namespace sv
