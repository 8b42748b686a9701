#pragma once
// What a sweep of a walked folder does with the launcher's working files it meets there.
#include <string>

namespace brisvale {

// Removes `name`, in the folder open on `folder_fd`, when it is a working file that its writer
// locks (is_locked_working_name), a regular file, and no writer holds it any more
// (remove_unheld_at, strays kept): what a writer killed there left. An old file a commit kept goes
// only once its target holds a file again (kept_file_replaced): until then it is the only copy.
// Every other name is left alone.
void remove_working_leftover_at(int folder_fd, const std::string& name);

}  // namespace brisvale
