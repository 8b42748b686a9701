#include <fmt/format.h>

#include "lib/json_strict/json_strict.h"

namespace brisvale::json_strict {

std::string JsonError::message() const {
    if (line == 0) return description;
    return fmt::format("{} at line {} column {}", description, line, column);
}

}  // namespace brisvale::json_strict
