/*
 * Test helpers that read and write whole files as raw bytes, and that turn the name of the running
 * GoogleTest test into text usable as a file or object name.
 */
#include "support/TestText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace sv::test {

std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file gives an empty string, the same as an empty file.
    if (!in) return {};
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
    // The parent folders are created first, so a path inside a folder that does not exist yet can
    // still be opened.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::wstring TestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return L"NoTest";
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::wstring wide(name.begin(), name.end());  // test names are ASCII
    for (wchar_t& c : wide) {
        // Parameterised GoogleTest names contain '/', so "Suite/P.Case/0" becomes
        // "Suite_P.Case_0".
        if (c == L'/' || c == L'\\') c = L'_';
    }
    return wide;
}

}  // namespace sv::test
