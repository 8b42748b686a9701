#pragma once
#include <span>

#include "lib/bridge/command_spec.h"

namespace brisvale {

// Every command the page can call: one row per command, its handler in its family's folder.
std::span<const CommandSpec> command_table();

}  // namespace brisvale
