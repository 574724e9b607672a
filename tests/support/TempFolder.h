// The temporary-folder sandbox of the tests: a fresh folder, emptied when made (leftovers of an
// earlier run with the same name) and removed with everything below it when the object ends, also
// where a test left read-only files or folders behind.
#pragma once

#include <filesystem>
#include <string>

namespace sv::test {

class TempFolder {
public:
    // <base>\<prefix>-<process id>-<n>: unique per process and per object; base defaults to the
    // system's temporary folder.
    explicit TempFolder(const std::string& prefix = "sv-test", const std::filesystem::path& base = {});
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    // The folder as text with the platform's separators, and a path below it joined as text.
    const std::wstring& path() const { return text_; }
    std::wstring operator/(const std::wstring& relative) const;
    // Writes a file below the folder (with the folders above it); its path.
    std::wstring File(const std::wstring& name, const std::string& content = "x") const;

    // Removes a tree, clearing read-only (and on Windows hidden and system) marks first; errors
    // are ignored.
    static void RemoveTree(const std::filesystem::path& path);

private:
    std::filesystem::path root_;
    std::wstring text_;
};

}  // namespace sv::test
