// Turns the system's polite requests to end the program (SIGTERM at log-out or shutdown, SIGINT from a
// terminal, SIGHUP when its terminal goes away) into an ordinary call on the event loop, so the program
// closes its windows and runs its own shutdown instead of dying where it stands.
#pragma once

#include <functional>

namespace platform {

// From now on, each of those signals calls `onRequest` on the thread that runs the event loop (the
// signal handler itself only writes a byte to a pipe). Call once, after the application object exists.
// Returns false when the pipe or the handlers cannot be set up; the signals then keep their default.
bool CallOnTerminationRequest(std::function<void()> onRequest);

} // namespace platform
