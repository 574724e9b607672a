// The installation runs on the user-interface thread: these keep its window answering while it
// works and while it waits.
#pragma once

#include <windows.h>

namespace sv {

// Drains the thread's message queue (a quit message is posted again and ends the draining).
// False when it met the quit message.
bool PumpMessages();

// Waits until `object` is signalled or `milliseconds` have passed, pumping the thread's messages
// whenever they arrive, so that the window repaints and answers sent messages. A null object:
// waits the whole time. True when the object was signalled.
bool WaitPumpingMessages(HANDLE object, DWORD milliseconds);

}  // namespace sv
