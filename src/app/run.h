#pragma once

namespace brisvale {

// The whole life of the process: logging first, then the application (facilities dialog, opener,
// updater, process; the command dispatcher; the compiled-in context built on a thread with an
// 8 MiB stack), then the window's main loop. Never returns: the process ends with the loop's exit
// status, or with status 101 on a fatal start-up error.
[[noreturn]] void run();

}  // namespace brisvale
