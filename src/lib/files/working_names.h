#pragma once
// The names of the launcher's own working files beside the files they become, so that a walk of
// a game folder tells them from the player's files.
#include <string_view>

namespace brisvale {

// Whether `name` is a working file that its writer locks from its creation until it is in place
// or gone, so that a sweep may remove it once no writer holds it (remove_unheld_at): a new file
// staged by StagedFiles or an old one it keeps while it commits ("{name}.brisvale-{pid}-{stamp}-{n}"),
// or a replacement's new file ("{name}.brisvale-new-{pid}-{stamp}-{n}").
bool is_locked_working_name(std::string_view name);

// Whether `name` is any working file of the launcher: those above, and the temporaries of a fixed
// name that their one writer empties and reuses, which nobody else may remove ("{name}.brisvale-tmp"
// of a rewritten Config.wtf, "{name}.brisvale-extract" of the client's extraction).
bool is_working_name(std::string_view name);

}  // namespace brisvale
