// Folder choice for the path and shortcut pages: the platform's folder browser, with the
// product's folder name appended to whatever folder the user picks (the path rules it applies are
// those of ui/FolderRules.h).
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace sv::ui {


struct ChosenFolder {
    std::wstring folder;         // full path; empty when the user cancelled
    std::wstring withoutSuffix;  // the folder without the suffix
    std::wstring relative;       // relative to the root's parent folder ("" for ".")
};

// Shows the platform's folder browser (owned by the active window's last active pop-up) below the
// shell folder `rootCsidl` when given, starting at `initialFolder`, and answers the chosen folder.
ChosenFolder ChooseFolder(const std::wstring& initialFolder, const std::wstring& suffix, const std::wstring& title,
                          std::optional<int> rootCsidl);

// The browser's flags: file-system folders and ancestors, new dialog style; with a suffix also
// the edit box with validation.
UINT FolderBrowserFlags(bool withSuffix);

}  // namespace sv::ui
