// Pieces shared by the install sequence's tests under Wine.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "install/InstallPage.h"

#include "support/TestText.h"

namespace sv::test {

// A window holding the install page's three controls (log, progress bar, status text, with the
// page's control ids), written as the wizard's install page writes them.
class PageWindow final : public InstallPage {
public:
    PageWindow();
    ~PageWindow() override;
    PageWindow(const PageWindow&) = delete;
    PageWindow& operator=(const PageWindow&) = delete;
    HWND get() const { return window_; }
    std::wstring Text(int id) const;

    void SetStatusText(const std::wstring& text) override;
    void SetStatusPath(const std::wstring& text) override;
    void AppendLog(const std::wstring& text, bool heading) override;
    void ShowProgressBar() override;
    void SetProgress(int percent) override;

private:
    HWND window_ = nullptr;
};

// A page that only records what a run writes to it, one entry per call, in order:
// "status: TEXT", "path: TEXT", "log: TEXT", "heading: TEXT", "progress shown", "progress: N".
class RecordingPage final : public InstallPage {
public:
    void SetStatusText(const std::wstring& text) override { calls.push_back(L"status: " + text); }
    void SetStatusPath(const std::wstring& text) override { calls.push_back(L"path: " + text); }
    void AppendLog(const std::wstring& text, bool heading) override {
        calls.push_back((heading ? L"heading: " : L"log: ") + text);
    }
    void ShowProgressBar() override { calls.push_back(L"progress shown"); }
    void SetProgress(int percent) override { calls.push_back(L"progress: " + std::to_wstring(percent)); }

    std::vector<std::wstring> calls;
};

struct LinkInfo {
    std::wstring target;
    std::wstring workingDirectory;
    std::wstring arguments;
};

// A link read back through the shell's own link object (empty fields when it cannot be loaded).
LinkInfo ReadLink(const std::wstring& path);

std::wstring ShellFolder(int csidl);

}  // namespace sv::test
