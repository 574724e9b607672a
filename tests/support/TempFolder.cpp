/*
 * Gives each test a folder of its own below the system's temporary folder or a chosen base, named
 * from a prefix, the process id and a counter kept per process. The constructor removes any
 * leftover tree of that name before it creates the folder, and the destructor removes the folder
 * again. Both go through RemoveTree, which first clears the marks that would block deletion on
 * every entry and ignores all errors. Paths below the folder are joined as wide text, and File
 * writes its content through WriteFileBytes.
 */
#include "support/TempFolder.h"

#include <atomic>
#include <system_error>

#include "support/TestText.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace sv::test {
namespace fs = std::filesystem;

namespace {

// The process id in the name keeps folders of test processes running side by side apart.
unsigned long ProcessId() {
#ifdef _WIN32
    return GetCurrentProcessId();
#else
    return static_cast<unsigned long>(getpid());
#endif
}

// On Windows the attributes are reset to normal; elsewhere the owner's read, write and execute
// bits are added, so that both the descent and the removal can go ahead.
void MakeRemovable(const fs::path& path) {
#ifdef _WIN32
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
#else
    std::error_code ignored;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
#endif
}

}  // namespace

void TempFolder::RemoveTree(const fs::path& path) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link still counts as present and gets
    // removed; a missing path stops here.
    if (!fs::exists(fs::symlink_status(path, ec))) return;
    MakeRemovable(path);
    // Each folder is made removable (and readable) before the iterator descends into it; links are
    // removed, never followed.
    if (fs::is_directory(fs::symlink_status(path, ec))) {
        // The loop stops at the first error, and remove_all below still removes whatever it can.
        for (auto item = fs::recursive_directory_iterator(path, ec); !ec && item != fs::recursive_directory_iterator();
             item.increment(ec)) {
            MakeRemovable(item->path());
        }
    }
    fs::remove_all(path, ec);
}

TempFolder::TempFolder(const std::string& prefix, const fs::path& base) {
    // One counter is shared by every TempFolder in the process and is atomic, so objects made on
    // different threads get distinct numbers; for example, the first default folder of process
    // 1234 is sv-test-1234-1.
    static std::atomic<unsigned> counter{0};
    const fs::path parent = base.empty() ? fs::temp_directory_path() : base;
    // make_preferred turns every '/' into the platform separator, so text_ matches the separator
    // that operator/ adds.
    root_ = (parent / (prefix + "-" + std::to_string(ProcessId()) + "-" + std::to_string(++counter))).make_preferred();
    text_ = root_.wstring();
    RemoveTree(root_);
    fs::create_directories(root_);
}

TempFolder::~TempFolder() { RemoveTree(root_); }

// The join is done on text rather than through fs::path, so the relative part is appended exactly
// as given and never replaces the root.
std::wstring TempFolder::operator/(const std::wstring& relative) const {
    return text_ + std::wstring(1, fs::path::preferred_separator) + relative;
}

std::wstring TempFolder::File(const std::wstring& name, const std::string& content) const {
    const std::wstring file = *this / name;
    WriteFileBytes(fs::path(file), content);
    return file;
}

}  // namespace sv::test
