/*
 * Fills one process-wide KnownFolders record from the shell's known-folder paths, joining the
 * publisher folder name onto ProgramData and roaming AppData. ReadLibraryFolders writes the record
 * and LibraryFolders hands out a reference to it, so readers see empty texts until the read has
 * run.
 */
#include "app/LibraryFolders.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <stdexcept>

#include "app/Product.h"
#include "platform/UniqueHandle.h"

namespace sv {
namespace {

KnownFolders knownFolders;

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
    UniqueCoTaskString path;
    const HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, path.put());
    // A success with a null path gives an empty text instead of an exception; a failed call
    // raises.
    std::wstring result = SUCCEEDED(hr) && path ? path.get() : L"";
    if (FAILED(hr)) throw std::runtime_error("known folder");
    return result;
}

std::wstring Join(const std::wstring& base, const wchar_t* more) {
    wchar_t buffer[MAX_PATH] = {};
    // PathAppendW works inside a MAX_PATH buffer, so a base that leaves no room for its terminator
    // is refused before copying.
    if (base.size() >= MAX_PATH) throw std::runtime_error("path too long");
    base.copy(buffer, base.size());
    if (!PathAppendW(buffer, more)) throw std::runtime_error("path too long");
    return buffer;
}

}  // namespace

void ReadLibraryFolders() {
    knownFolders.documents = KnownFolder(FOLDERID_Documents);
    knownFolders.publisherProgramData = Join(KnownFolder(FOLDERID_ProgramData), product::kPublisher);
    knownFolders.publisherAppData = Join(KnownFolder(FOLDERID_RoamingAppData), product::kPublisher);
}

const KnownFolders& LibraryFolders() { return knownFolders; }

}  // namespace sv
