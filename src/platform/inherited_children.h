#pragma once
// Children this process did not start. A relaunch (process.relaunch) replaces the program with
// execv, and the processes the old program had started stay its children: the web engine's
// helpers, which end once their connection to the old program closes with the exec, and a game
// still running. Nobody in the new program waits for them (GLib's child watches and the game's
// waiting thread know only what they started), so each would stay a zombie for good.
#include <sys/types.h>

#include <vector>

namespace brisvale::platform {

// Takes on the children that exist now, each waited for by a thread of its own until it ends,
// however long that takes (a game is neither stopped nor hurried). Called at start, before
// anything starts a child of its own: any child then is inherited. Only those process ids are
// ever waited for, never "any child" (waitpid(-1)), which would take children from GLib's child
// watches and from the game launcher. Answers the ids taken on; none where the kernel does not
// list a process's children (/proc/self/task/*/children).
std::vector<pid_t> reap_inherited_children();

}  // namespace brisvale::platform
