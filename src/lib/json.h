#pragma once
// JSON types used across the launcher. Results sent to the page keep the key order in which a
// handler writes them (ordered_json); generic JSON that only passes through (web API bodies and
// replies) uses the sorted form, whose std::map orders keys by bytes.
#include <nlohmann/json.hpp>

namespace brisvale {
using Json = nlohmann::ordered_json;
using SortedJson = nlohmann::json;
}  // namespace brisvale
