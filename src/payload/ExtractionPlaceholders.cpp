// The destination placeholders ("<InstallPath>", "<CommonData>", ...): their table, and how the
// extraction resolves a destination folder that starts with one.
#include <algorithm>
#include <array>

#include "payload/CompressCategory.h"
#include "payload/ExtractionState.h"
#include "payload/PathText.h"

namespace sv {
namespace {

// Where a token's base folder comes from: the install, sample or temporary folders held by the
// state, or the shell for special folders. `none` is used for a token not in the table.
enum class Root { install, samples, temporary, special, none };

// csidl and fallback are read only for special roots; the fallback is asked when the first folder
// reads empty. shared marks tokens whose folders are registered as shared.
struct Placeholder {
    Utf16View token;
    Root root;
    int csidl;
    std::optional<int> fallback;
    bool shared;
};

// Table order is the order of PlaceholderTokens and decides ties among suggestions. Each Common
// token falls back to its per-user folder and is shared.
constexpr std::array kPlaceholders = {
    Placeholder{SV_UTF16("<InstallPath>"), Root::install, 0, std::nullopt, false},
    Placeholder{SV_UTF16("<SamplePath>"), Root::samples, 0, std::nullopt, false},
    Placeholder{SV_UTF16("<ProgramFiles>"), Root::special, csidl::kProgramFiles, std::nullopt, false},
    Placeholder{SV_UTF16("<ProgramCommon>"), Root::special, csidl::kProgramFilesCommon, std::nullopt, false},
    Placeholder{SV_UTF16("<CommonData>"), Root::special, csidl::kCommonAppData, csidl::kAppData, true},
    Placeholder{SV_UTF16("<UserData>"), Root::special, csidl::kAppData, std::nullopt, false},
    Placeholder{SV_UTF16("<CommonDocuments>"), Root::special, csidl::kCommonDocuments, csidl::kPersonal, true},
    Placeholder{SV_UTF16("<Documents>"), Root::special, csidl::kPersonal, std::nullopt, false},
    Placeholder{SV_UTF16("<CommonDesktop>"), Root::special, csidl::kCommonDesktopDirectory,
                csidl::kDesktopDirectory, true},
    Placeholder{SV_UTF16("<Desktop>"), Root::special, csidl::kDesktopDirectory, std::nullopt, false},
    Placeholder{SV_UTF16("<WinDir>"), Root::special, csidl::kWindows, std::nullopt, false},
    Placeholder{SV_UTF16("<System>"), Root::special, csidl::kSystem, std::nullopt, false},
    Placeholder{SV_UTF16("<Temporary>"), Root::temporary, 0, std::nullopt, false},
};

}  // namespace

// Copies the tokens in table order.
std::vector<Utf16View> PlaceholderTokens() {
    std::vector<Utf16View> tokens;
    for (const auto& placeholder : kPlaceholders) tokens.push_back(placeholder.token);
    return tokens;
}

// "<>" already counts as token-shaped.
bool IsTokenShaped(Utf16View element) noexcept {
    return element.size() >= 2 && element.front() == '<' && element.back() == '>';
}

// An exact, case-sensitive comparison with the table.
bool IsPlaceholderToken(Utf16View element) noexcept {
    return std::any_of(kPlaceholders.begin(), kPlaceholders.end(),
                       [&](const Placeholder& p) { return p.token == element; });
}

// An empty folder gives an empty result. A token-shaped but unknown first element leaves the base
// empty, so only the remaining elements are joined.
Utf16String ExtractionState::ResolveDestination(const Utf16String& destinationFolder) {
    if (destinationFolder.empty()) return {};
    const std::size_t firstEnd =
        std::find_if(destinationFolder.begin(), destinationFolder.end(), path_text::IsSeparator) -
        destinationFolder.begin();
    const Utf16View first = Utf16View(destinationFolder).substr(0, firstEnd);
    // A folder not starting with a token, such as "C:\Data", is returned unchanged.
    if (!IsTokenShaped(first)) return destinationFolder;

    Utf16String base;
    bool shared = false;
    Utf16String trustedRoot;  // of a users-writable folder: the system folder the token names
    bool sharedRoot = false;
    const auto rule = std::find_if(kPlaceholders.begin(), kPlaceholders.end(),
                                   [&](const Placeholder& p) { return p.token == first; });
    switch (rule == kPlaceholders.end() ? Root::none : rule->root) {
    case Root::install:
        base = installFolder_;
        break;
    case Root::samples:
        // No sample folder given: the common desktop, or the user's desktop when that reads empty.
        if (samplesFolder_.empty()) {
            base = SpecialFolder(csidl::kCommonDesktopDirectory, csidl::kDesktopDirectory);
        } else if (path_text::IsAbsolute(samplesFolder_)) {
            base = samplesFolder_;
        } else {
            // A relative sample folder goes under the desktop. It is registered as shared and
            // users-writable with the desktop as its root.
            trustedRoot = SpecialFolder(csidl::kCommonDesktopDirectory, csidl::kDesktopDirectory);
            base = path_text::Join(trustedRoot, samplesFolder_);
            RegisterSharedFolder(base);
            guard_->AddUsersWritableFolder(trustedRoot, base, true);
        }
        break;
    case Root::temporary:
        // Without a temporary folder, temporary files go to the install folder.
        base = tempFolder_.empty() ? installFolder_ : tempFolder_;
        break;
    case Root::special:
        base = SpecialFolder(rule->csidl, rule->fallback);
        shared = rule->shared;
        // <UserData> gets a trusted root but sharedRoot stays false. Its folders are then
        // users-writable without being registered as shared.
        if (shared || rule->csidl == csidl::kAppData) {
            trustedRoot = base;
            sharedRoot = shared;
        }
        break;
    case Root::none:
        break;
    }
    // Each intermediate folder is registered, not only the last. "<CommonData>\Vendor\App"
    // registers both ...\Vendor and ...\Vendor\App.
    for (const auto& element : path_text::Elements(Utf16View(destinationFolder).substr(firstEnd))) {
        base = path_text::Join(base, element);
        if (shared) RegisterSharedFolder(base);
        if (!trustedRoot.empty()) guard_->AddUsersWritableFolder(trustedRoot, base, sharedRoot);
    }
    return base;
}

// A folder still empty after the fallback raises an error, so the result is never empty.
Utf16String ExtractionState::SpecialFolder(int csidl, std::optional<int> fallback) {
    Utf16String path = fileSystem_.ShellFolder(csidl);
    if (path.empty() && fallback) path = fileSystem_.ShellFolder(*fallback);
    if (path.empty()) RaiseCompressError(compress_errc::unexpected);
    return path;
}

}  // namespace sv
