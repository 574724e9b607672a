/*
 * Creates a shell link (.lnk) to a target path through the COM ShellLink object. The link is named
 * by the given name or by the target's file name without its extension, and is placed in `folder`.
 * Its working folder is the target's parent. Each text is checked against MAX_PATH before the
 * fixed buffers of the path functions are filled. COM is initialised apartment-threaded for this
 * one call.
 */
#include "install/Shortcut.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "platform/UniqueHandle.h"
#include "payload/PathText.h"

namespace sv {
namespace {

// Fails instead of truncating: a text of MAX_PATH - 1 characters just fits with its terminator.
bool CopyToPathBuffer(const std::wstring& text, wchar_t (&buffer)[MAX_PATH]) {
    if (text.size() >= MAX_PATH) return false;
    text.copy(buffer, text.size());
    buffer[text.size()] = L'\0';
    return true;
}

}  // namespace

bool CreateShortcut(const std::wstring& target, const std::wstring& folder, const std::optional<std::wstring>& name,
                    std::wstring* createdPath) {
    // A target without a folder part (or a root, or too long for a path) has no working folder: no link.
    const std::wstring workingDirectory = path_text::Parent(target);
    // Parent giving back the text itself, or nothing, means there is no usable folder part.
    if (target.size() >= MAX_PATH || workingDirectory.empty() || workingDirectory == target) return false;

    std::wstring linkName;
    if (name) {
        linkName = *name;
    } else {
        wchar_t fileName[MAX_PATH] = {};
        if (!CopyToPathBuffer(PathFindFileNameW(target.c_str()), fileName)) return false;
        // For "C:\App\tool.exe" this leaves "tool".
        PathRemoveExtensionW(fileName);
        linkName = fileName;
    }

    wchar_t joined[MAX_PATH] = {};
    // PathAppendW adds the separator and fails when the joined path would not fit the buffer.
    if (!CopyToPathBuffer(folder, joined) || !PathAppendW(joined, linkName.c_str())) return false;
    const std::wstring linkPath = std::wstring(joined) + L".lnk";

    // The object's bool reports whether initialisation worked; without it no COM call is made.
    const ComInitialization com(COINIT_APARTMENTTHREADED);
    if (!com) return false;
    HRESULT outcome;
    {
        ComPtr<IShellLinkW> link;
        outcome = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(link.put()));
        if (SUCCEEDED(outcome)) {
            // Only creation, QueryInterface and Save feed the outcome; these two setters' results
            // are not checked.
            link->SetPath(target.c_str());
            link->SetWorkingDirectory(workingDirectory.c_str());
            ComPtr<IPersistFile> file;
            outcome = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.put()));
            // TRUE makes the saved file the link object's current file.
            if (SUCCEEDED(outcome)) outcome = file->Save(linkPath.c_str(), TRUE);
        }
    }
    if (FAILED(outcome)) return false;
    // The out parameter is optional and is written only on success.
    if (createdPath != nullptr) *createdPath = linkPath;
    return true;
}

}  // namespace sv
