/*
 * Puts one name through its checks before handing it to the removal.
 */
#include "lib/files/working_leftovers.h"

#include "lib/files/commit_record.h"
#include "lib/files/locked_file.h"
#include "lib/files/temp_sibling.h"
#include "lib/files/working_names.h"

namespace brisvale {

void remove_working_leftover_at(int folder_fd, const std::string& name) {
    if (!is_locked_working_name(name)) return;
    // Only kept names need their target looked at; other locked names go straight on.
    if (has_sibling_form(name, kKeptMark) && !kept_file_replaced(folder_fd, name)) return;
    (void)remove_unheld_at(folder_fd, name, Strays::Keep);
}

}  // namespace brisvale
