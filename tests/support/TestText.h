// Helpers of the tests for files and text. The portable part serves native tests and the Windows
// builds alike; Narrow and Widen convert between UTF-16 and UTF-8 through Windows.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace sv::test {

// The whole content of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);
// Creates or truncates the file (and the folders above it) with these bytes.
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);

// "<suite>.<test>" of the running GoogleTest test with '/' and '\' made '_' (a file or object
// name); "NoTest" outside a test.
std::wstring TestName();

#ifdef _WIN32
std::string Narrow(const std::wstring& text);  // UTF-16 to UTF-8
std::wstring Widen(const std::string& text);   // UTF-8 to UTF-16
#endif

}  // namespace sv::test
