// The version functions, reached at run time in the system folder's version.dll. (That a planted
// version.dll already in the process is not taken is shown with the real installer:
// PlantedLibraries.NeitherIsTakenByTheInstaller in tests/app.)
#include <gtest/gtest.h>

#include <cwctype>
#include <string>

#include "platform/VersionResolver.h"

namespace sv {
namespace {

// Lowers each wide character so that two paths compare without regard to case, as Windows file
// names do.
std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// The system folder as the platform reports it, the only place version::Library is expected to
// load version.dll from.
std::wstring SystemFolder() {
    wchar_t path[MAX_PATH] = {};
    GetSystemDirectoryW(path, MAX_PATH);
    return path;
}

// The full file path of a loaded module, which shows which version.dll the handle really belongs
// to.
std::wstring ModuleFile(HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    return path;
}

TEST(VersionResolver, LoadsTheLibraryOfTheSystemFolder) {
    const HMODULE library = version::Library();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(Lower(ModuleFile(library)), Lower(SystemFolder() + L"\\version.dll"));
    // The second call must hand back the very same handle, so the library is not loaded anew on
    // each call.
    EXPECT_EQ(version::Library(), library);  // loaded once
}

TEST(VersionResolver, ReadsAFilesVersionInformation) {
    const std::wstring kernel = SystemFolder() + L"\\kernel32.dll";
    DWORD handle = 1;
    const DWORD size = version::GetFileVersionInfoSize(kernel.c_str(), &handle);
    ASSERT_GT(size, 0u);
    // The block is sized by the first call, and the second call fills exactly that many bytes.
    std::string block(size, '\0');
    ASSERT_TRUE(version::GetFileVersionInfo(kernel.c_str(), 0, size, block.data()));
    void* fixed = nullptr;
    UINT length = 0;
    // The text "\\" asks VerQueryValue for the root block, which holds a VS_FIXEDFILEINFO.
    ASSERT_TRUE(version::VerQueryValue(block.data(), L"\\", &fixed, &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    // 0xFEEF04BD is the signature every VS_FIXEDFILEINFO carries, so a match shows the block was
    // read and parsed correctly.
    EXPECT_EQ(static_cast<const VS_FIXEDFILEINFO*>(fixed)->dwSignature, 0xFEEF04BDu);
}

TEST(VersionResolver, FileWithoutVersionInformationAnswersZero) {
    DWORD handle = 0;
    // A file that does not exist has no version information: the size is zero and the last error
    // is set.
    EXPECT_EQ(version::GetFileVersionInfoSize(L"C:\\sv-no-such-file.exe", &handle), 0u);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST(SystemFolderLibrary, MissingLibraryAnswersNull) {
    // The error is cleared first, so a nonzero error after the call can only come from the failed
    // load.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(TryLoadSystemFolderLibrary(L"sv-no-such-library.dll"), nullptr);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}

}  // namespace
}  // namespace sv
