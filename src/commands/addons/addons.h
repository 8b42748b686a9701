#pragma once
// Switching add-ons on and off by the names of their table-of-contents files under
// Interface/AddOns: "X.toc" is loaded by the client, "X.toc.disabled" is not.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/addons/addon_error.h"
#include "lib/bridge/command_spec.h"
#include "lib/json.h"
#include "lib/result.h"

namespace brisvale::addons {

// The ids of the switched-off add-ons: real folders (not links) directly inside Interface/AddOns
// that hold a name ending in ".toc.disabled" and none ending in ".toc", in listing order. No
// Interface/AddOns folder gives an empty list.
Result<std::vector<std::string>, AddonError> addon_list_enabled(std::string_view install_dir);

struct AddonToggleResult {
    bool enabled = false;
    std::uint32_t files_renamed = 0;

    // {"enabled":…,"filesRenamed":…}
    Json to_json() const;
};

// Renames every "*.toc" of the add-on folder to "*.toc.disabled" (enabled false) or back
// (enabled true). `addon_id` must name one folder directly inside Interface/AddOns. All or
// nothing: every rename is checked first, and when one would fail (its new name is already taken,
// which would destroy the other file) the call fails with Io and no file is renamed.
Result<AddonToggleResult, AddonError> addon_set_enabled(std::string_view install_dir, std::string_view addon_id,
                                                        bool enabled);

// addon_list_enabled {installDir: text} -> [ids of the disabled add-ons]. Errors: "install
// folder not found: {}", "unsafe path: {}". Runs as a task.
CommandReply addon_list_enabled_command(const CommandArgs& args, AppHandle& app);

// addon_set_enabled {installDir: text, addonId: text, enabled: boolean} -> {enabled,
// filesRenamed}. Errors: "install folder not found: {}", "addon folder not found: {}", "i/o
// error: {}", "unsafe path: {}". Runs as a task.
CommandReply addon_set_enabled_command(const CommandArgs& args, AppHandle& app);

}  // namespace brisvale::addons
