// responsiveness_bench: how fast the installer's wizard answers while it installs.
//   responsiveness_bench.exe INSTALLER [PAYLOAD]
// Starts INSTALLER (with PAYLOAD as its payload resource instead of its own, in a copy, when
// given), drives a quick installation through the wizard's buttons, and meanwhile sends the
// wizard window WM_NULL every 20 ms with SendMessageTimeout, timing each round trip. Prints the
// number of messages, the longest, the 99th-percentile and the median answer time, and the
// installation's duration. Exit status 0 when the installation succeeded.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "resource.h"

namespace {

constexpr DWORD kPatience = 600000;  // milliseconds before a wait gives up
constexpr DWORD kPingInterval = 20;

// Reads a control's text with two timed messages, so a hung wizard cannot block the bench for
// longer than kPatience each. A failed or timed-out length query gives an empty string.
std::wstring Text(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kPatience, &length)) return {};
    // One extra character for the terminator, because WM_GETTEXT's size argument counts it.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL, kPatience,
                        &copied);
    // Cuts the string to the characters actually copied, which drops the terminator and any
    // shortfall when the text shrank between the two messages.
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

bool IsDialog(HWND window) {
    // Sixteen characters are enough for "#32770", the system dialog class. A longer class name is
    // cut short and then fails the comparison.
    wchar_t className[16] = {};
    return GetClassNameW(window, className, 16) != 0 && lstrcmpW(className, L"#32770") == 0;
}

struct FrameSearch {
    DWORD processId;
    HWND found;
};

// EnumWindows callback for top-level windows. Returning FALSE stops the enumeration at the first
// visible dialog of the installer's process that has the banner control, which marks the wizard
// frame.
BOOL CALLBACK MatchFrame(HWND window, LPARAM data) {
    auto& s = *reinterpret_cast<FrameSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == s.processId && IsWindowVisible(window) && IsDialog(window) &&
        GetDlgItem(window, IDC_BANNER_BACKDROP) != nullptr) {
        s.found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindFrame(DWORD processId) {
    FrameSearch search{processId, nullptr};
    EnumWindows(MatchFrame, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Keeps the first language the payload resource has and stops the enumeration there.
BOOL CALLBACK TakeLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD found, LONG_PTR data) {
    *reinterpret_cast<WORD*>(data) = found;
    return FALSE;
}

// Walks the frame's children in Z order. The first visible child dialog is taken as the current
// wizard page.
HWND VisiblePage(HWND frame) {
    for (HWND child = GetWindow(frame, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (IsDialog(child) && IsWindowVisible(child)) return child;
    return nullptr;
}

template <typename Condition>
bool WaitFor(HANDLE process, Condition condition) {
    // Polls every 20 ms for at most kPatience milliseconds of sleeping; time spent inside the
    // condition is not counted. When the process has ended, the condition is checked once more
    // instead of waiting out the patience.
    for (DWORD waited = 0; waited < kPatience; waited += 20) {
        if (condition()) return true;
        if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return condition();
        Sleep(20);
    }
    return false;
}

void Press(HWND dialog, int id) {
    // Posted rather than sent, so the bench never waits on the button handler; the wizard handles
    // it as a click from that button.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

int Fail(const char* what) {
    std::fprintf(stderr, "responsiveness_bench: %s\n", what);
    return 1;
}

// A copy of the installer whose payload resource is the given file.
bool CopyWithPayload(const std::wstring& installer, const std::wstring& payload, const std::wstring& copy) {
    // Reads the whole payload file. A missing or empty file gives no bytes and makes the copy fail
    // before anything is written.
    std::ifstream in(std::filesystem::path(payload), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.empty() || !CopyFileW(installer.c_str(), copy.c_str(), FALSE)) return false;
    // Clears attributes copied from the installer, such as read-only, so that the copy's resources
    // can be rewritten.
    SetFileAttributesW(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The resource keeps its language, so that it replaces the old one rather than joining it.
    WORD language = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
    if (HMODULE module = LoadLibraryExW(installer.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
        EnumResourceLanguagesW(module, MAKEINTRESOURCEW(IDR_PAYLOAD_TYPE), MAKEINTRESOURCEW(IDR_PAYLOAD), TakeLanguage,
                               reinterpret_cast<LONG_PTR>(&language));
        FreeLibrary(module);
    }
    HANDLE update = BeginUpdateResourceW(copy.c_str(), FALSE);
    if (update == nullptr) return false;
    const bool updated = UpdateResourceW(update, MAKEINTRESOURCEW(IDR_PAYLOAD_TYPE), MAKEINTRESOURCEW(IDR_PAYLOAD),
                                         language, const_cast<char*>(bytes.data()),
                                         static_cast<DWORD>(bytes.size())) != FALSE;
    // When the update failed, its changes are discarded and the copy keeps the installer's own
    // payload. The result is true only when both the update and the commit succeed.
    return EndUpdateResourceW(update, updated ? FALSE : TRUE) && updated;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: responsiveness_bench INSTALLER [PAYLOAD]\n");
        // Usage errors exit with 2, which keeps them apart from the 1 of Fail and of a failed
        // installation.
        return 2;
    }
    std::wstring installer = argv[1];
    if (argc > 2) {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        // A fixed name in the temp folder; CopyFileW is told to overwrite it, so each run replaces
        // the previous copy.
        const std::wstring copy = std::wstring(temp) + L"InstallBench.exe";
        if (!CopyWithPayload(installer, argv[2], copy)) return Fail("cannot put the payload into a copy of the installer");
        installer = copy;
    }

    // Quoted so that a path with spaces stays one program name.
    std::wstring command = L"\"" + installer + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return Fail("the installer did not start");
    // Runs on every return after this point. It ends an installer still running with exit code 99
    // and closes both handles.
    struct Ender {
        PROCESS_INFORMATION& p;
        ~Ender() {
            if (WaitForSingleObject(p.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(p.hProcess, 99);
            CloseHandle(p.hProcess);
            CloseHandle(p.hThread);
        }
    } ender{process};

    HWND frame = nullptr;
    if (!WaitFor(process.hProcess, [&] { return (frame = FindFrame(process.dwProcessId)) != nullptr; }))
        return Fail("the wizard did not appear");
    // IDOK on the frame is the Next button. Each press must bring a different visible page, or the
    // bench fails once its patience runs out.
    for (int step = 0; step < 2; ++step) {  // start page, mode page (quick installation)
        HWND before = VisiblePage(frame);
        Press(frame, IDOK);
        if (!WaitFor(process.hProcess, [&] { HWND page = VisiblePage(frame); return page != nullptr && page != before; }))
            return Fail("Next did not change the page");
    }
    HWND page = VisiblePage(frame);
    HWND status = GetDlgItem(page, IDC_INSTRUCTION);
    HWND log = GetDlgItem(page, IDC_INSTALL_LOG);
    if (status == nullptr || log == nullptr) return Fail("not on the install page");
    // The status text before Install. The installation counts as finished only once this text has
    // changed.
    const std::wstring before = Text(status);

    std::atomic<bool> done{false};
    std::vector<double> answers;    // milliseconds
    std::vector<ULONGLONG> sentAt;  // GetTickCount64 when each was sent
    // SendMessageTimeoutW waits until the wizard's thread handles WM_NULL, so each round trip
    // measures how long its message loop was busy. The vectors are touched only by this thread
    // until the join.
    std::thread pinger([&] {
        LARGE_INTEGER frequency, start, end;
        QueryPerformanceFrequency(&frequency);
        while (!done) {
            // The deadline is taken before sending, so pings start 20 ms apart. An answer slower
            // than that is followed by the next ping at once.
            const ULONGLONG next = GetTickCount64() + kPingInterval;
            DWORD_PTR result = 0;
            sentAt.push_back(GetTickCount64());
            QueryPerformanceCounter(&start);
            SendMessageTimeoutW(frame, WM_NULL, 0, 0, SMTO_NORMAL, kPatience, &result);
            QueryPerformanceCounter(&end);
            answers.push_back(static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 /
                              static_cast<double>(frequency.QuadPart));
            const ULONGLONG now = GetTickCount64();
            if (now < next) Sleep(static_cast<DWORD>(next - now));
        }
    });
    const ULONGLONG installStart = GetTickCount64();
    Press(frame, IDOK);  // Install
    std::vector<std::pair<ULONGLONG, std::wstring>> statuses;  // what the page showed, and since when
    // Samples the status text every 20 ms and records each change with its time. The installation
    // is treated as finished when the text differs from the one before Install and Cancel is
    // enabled again.
    const bool finished = WaitFor(process.hProcess, [&] {
        const std::wstring shown = Text(status);
        if (statuses.empty() || statuses.back().second != shown) statuses.emplace_back(GetTickCount64(), shown);
        return shown != before && IsWindowEnabled(GetDlgItem(frame, IDCANCEL));
    });
    // Includes up to one polling interval of lag after the real end.
    const ULONGLONG installTime = GetTickCount64() - installStart;
    done = true;
    pinger.join();
    if (!finished) return Fail("the installation did not finish");
    // The bench takes a disabled Back button after the installation as success.
    const bool succeeded = !IsWindowEnabled(GetDlgItem(frame, IDC_BACK));

    // Sorted as a copy, because answers must keep its order to stay paired with sentAt.
    std::vector<double> sorted = answers;
    std::sort(sorted.begin(), sorted.end());
    if (sorted.empty()) return Fail("no message was answered");
    // Nearest-rank percentile on the sorted answers. With 200 answers, 0.99 gives index 198 and
    // 0.5 gives index 100. With one answer both give index 0, because of the min.
    const auto at = [&](double fraction) {
        return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(sorted.size())))];
    };
    std::printf("installation: %s in %.1f s\n", succeeded ? "succeeded" : "failed", static_cast<double>(installTime) / 1000.0);
    std::printf("messages: %zu (every %lu ms)\n", sorted.size(), static_cast<unsigned long>(kPingInterval));
    std::printf("answer time: longest %.1f ms, 99th percentile %.1f ms, median %.1f ms\n", sorted.back(), at(0.99),
                at(0.5));
    // Where the five longest answers fell: the status text shown when each message was sent.
    std::vector<std::size_t> order(answers.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Indices ordered by answer time, longest first. The first five are reported.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return answers[a] > answers[b]; });
    for (std::size_t k = 0; k < order.size() && k < 5; ++k) {
        const std::size_t i = order[k];
        std::wstring shown;
        // statuses is in time order, so the last entry recorded at or before the send is the text
        // shown then. When no entry is that early, the text stays empty.
        for (const auto& [since, text] : statuses)
            if (since <= sentAt[i]) shown = text;
        char narrow[512] = {};
        // Converted to UTF-8 for printf. The last byte of the buffer is never written and stays
        // the terminator.
        WideCharToMultiByte(CP_UTF8, 0, shown.c_str(), -1, narrow, sizeof narrow - 1, nullptr, nullptr);
        std::printf("  %.1f ms at %.2f s: %s\n", answers[i], static_cast<double>(sentAt[i] - installStart) / 1000.0,
                    narrow);
    }
    // Flushed before driving the wizard to its end, so the results are out even if that part hangs
    // and Ender ends the process.
    std::fflush(stdout);

    // Next leads from the install page to the end page, whose Cancel button exits. The wait of up
    // to 30 s lets the installer close by itself before Ender would end it.
    if (succeeded) {  // on to the end page, then Exit
        HWND install = VisiblePage(frame);
        Press(frame, IDOK);
        WaitFor(process.hProcess, [&] { HWND shown = VisiblePage(frame); return shown != nullptr && shown != install; });
        Press(frame, IDCANCEL);
        WaitForSingleObject(process.hProcess, 30000);
    }
    return succeeded ? 0 : 1;
}
