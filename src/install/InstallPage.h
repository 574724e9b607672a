// What the installation run needs of the page it runs on: the status line, the installation log
// and the progress bar. The wizard's install page implements it (ui/DlgInstall.h); tests can
// record the calls instead.
#pragma once

#include <string>

namespace sv {

class InstallPage {
public:
    virtual ~InstallPage() = default;

    // The status line, as it is.
    virtual void SetStatusText(const std::wstring& text) = 0;
    // The status line holding a path: the text is shortened with an ellipsis inside the path so
    // that it fits the line.
    virtual void SetStatusPath(const std::wstring& text) = 0;
    // Appends to the installation log. An empty text or a heading becomes a full-width line: the
    // text centred between hyphens (only hyphens when empty), ended by CR LF. Other texts are
    // appended as they are; callers close their lines with CR LF.
    virtual void AppendLog(const std::wstring& text, bool heading) = 0;
    // The progress bar (0 to 100): shown at 0, then moved.
    virtual void ShowProgressBar() = 0;
    virtual void SetProgress(int percent) = 0;
};

}  // namespace sv
