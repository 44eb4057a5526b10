#pragma once

namespace kinfolio::app {

// Builds the application on the shell and runs it: registers the link
// opener, the setup step (opens the database in the data directory) and the
// command handler, produces the shell context on a thread with an 8 MiB
// stack, then runs the event loop on the calling thread. Never returns: the
// process exits with 0 when the window is closed, with 101 when the context
// cannot be produced, and with 1 after any other start-up failure, whose
// message is written to standard error.
[[noreturn]] void run();

}  // namespace kinfolio::app
