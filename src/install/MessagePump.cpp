/*
 * Keeps the user-interface thread's queue moving during the installation. PumpMessages drains
 * every waiting message and lets the application object claim each one first. WaitPumpingMessages
 * loops on MsgWaitForMultipleObjectsEx, recomputing the time left from GetTickCount64 on each pass
 * and calling PumpMessages whenever input arrives. Once a quit message has been met, it stops
 * pumping and only waits on the object.
 */
#include "install/MessagePump.h"

#include "ui/framework/WinApp.h"

namespace sv {

bool PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Reposting leaves the quit for the outer message loop; returning false stops the
            // caller's pumping.
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        ui::CWinApp* app = ui::AfxGetApp();
        // A message the application consumes is neither translated nor dispatched.
        if (app != nullptr && app->PreTranslateMessage(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

bool WaitPumpingMessages(HANDLE object, DWORD milliseconds) {
    const ULONGLONG start = GetTickCount64();
    bool pumping = true;
    // The first pass always runs, so even a zero-millisecond wait drains the queue once before
    // giving up.
    for (bool first = true;; first = false) {
        const ULONGLONG elapsed = GetTickCount64() - start;
        // Clamped at zero: with milliseconds 500 and 620 elapsed, remaining is 0 rather than a
        // wrapped value.
        const DWORD remaining = elapsed >= milliseconds ? 0 : static_cast<DWORD>(milliseconds - elapsed);
        if (remaining == 0 && !first) {  // time is up, however many messages keep coming
            // A last zero-length poll still counts a signal that came while messages were being
            // pumped.
            return object != nullptr && WaitForSingleObject(object, 0) == WAIT_OBJECT_0;
        }
        if (!pumping) {  // a quit message waits in the queue: no more pumping, only waiting
            if (object == nullptr) {
                Sleep(remaining);
                return false;
            }
            return WaitForSingleObject(object, remaining) == WAIT_OBJECT_0;
        }
        const DWORD count = object != nullptr ? 1 : 0;
        // MWMO_INPUTAVAILABLE also wakes for input already in the queue. With no object, the count
        // is 0 and WAIT_OBJECT_0 itself means messages.
        const DWORD result =
            MsgWaitForMultipleObjectsEx(count, object != nullptr ? &object : nullptr, remaining, QS_ALLINPUT,
                                        MWMO_INPUTAVAILABLE);
        // Index 0 is the object only when one was passed; otherwise index 0 is the queue, handled
        // next.
        if (count == 1 && result == WAIT_OBJECT_0) return true;
        if (result == WAIT_OBJECT_0 + count) {
            pumping = PumpMessages();
            continue;
        }
        // A timeout, or any other result on a zero-length pass, ends with a final poll of the
        // object.
        if (result == WAIT_TIMEOUT || remaining == 0) {
            return object != nullptr && WaitForSingleObject(object, 0) == WAIT_OBJECT_0;
        }
        // From here on only WaitForSingleObject or Sleep is used. Other results with time left
        // simply loop again.
        if (result == WAIT_FAILED) pumping = false;  // wait without the queue from now on
    }
}

}  // namespace sv
