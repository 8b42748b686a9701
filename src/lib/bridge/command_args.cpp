/*
 * Reads typed arguments out of one call's JSON payload. The getters share a path: member() finds
 * the value, the getter checks its JSON type without converting between types, and failure() wraps
 * whatever went wrong in the common text. A getter hands back its own copy of the value, so the
 * result does not depend on the payload afterwards.
 */
#include "lib/bridge/command_args.h"

#include <string.h>

#include <fmt/format.h>

#include "lib/json_strict/unexpected.h"

namespace brisvale {
// The JSON library keeps non-negative and negative integers as separate kinds when it parses,
// hence two integer cases. The default covers kinds that have no JSON text form, such as binary.
std::string describe_json_value(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return json_strict::detail::unexpected_bool(v.get<bool>());
        case Json::value_t::number_unsigned: return json_strict::detail::unexpected_unsigned(v.get<std::uint64_t>());
        case Json::value_t::number_integer: return json_strict::detail::unexpected_signed(v.get<std::int64_t>());
        case Json::value_t::number_float: return json_strict::detail::unexpected_float(v.get<double>());
        case Json::value_t::string: return json_strict::detail::unexpected_string(v.get<std::string>());
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        default: return "unexpected value";
    }
}

std::string CommandArgs::failure(std::string_view key, std::string_view detail) const {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command_, detail);
}

// The command and key appear twice in the result, once from failure() and once from the detail:
// "invalid args `enabled` for command `c`: command c missing required key enabled".
std::string CommandArgs::missing(std::string_view key) const {
    return failure(key, fmt::format("command {} missing required key {}", command_, key));
}

// There are three outcomes: an error for a bytes payload, a null pointer for an absent key, and
// otherwise a pointer into payload_, which is valid only while this object lives and the payload
// is unchanged.
Result<const Json*, std::string> CommandArgs::member(std::string_view key) const {
    if (!payload_.value) {
        return Err(
            failure(key, fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                                     command_, key)));
    }
    const Json& obj = *payload_.value;
    // A payload such as a list or null counts as having no keys, so required getters report a
    // missing key and optional ones yield nothing.
    if (!obj.is_object()) return static_cast<const Json*>(nullptr);
    auto it = obj.find(std::string(key));
    if (it == obj.end()) return static_cast<const Json*>(nullptr);
    return &*it;
}

void CommandArgs::wipe_text(std::string_view key) const {
    if (!payload_.value || !payload_.value->is_object()) return;
    auto it = payload_.value->find(std::string(key));
    if (it == payload_.value->end() || !it->is_string()) return;
    auto& text = it->get_ref<std::string&>();
    // explicit_bzero is used because a plain memset whose result is not read may be optimised
    // away. The string keeps its length.
    explicit_bzero(text.data(), text.size());
}

Result<std::string, std::string> CommandArgs::text(std::string_view key) const {
    auto m = member(key);
    if (!m) return Err(std::move(m).error());
    // The first test is on the Result, this one on the pointer inside it; it must come before the
    // dereference below. A JSON null is present, so it gets past here and fails as a type
    // mismatch.
    if (!*m) return Err(missing(key));
    const Json& v = **m;
    if (!v.is_string()) {
        return Err(failure(key, fmt::format("invalid type: {}, expected a string", describe_json_value(v))));
    }
    return v.get<std::string>();
}

Result<std::optional<std::string>, std::string> CommandArgs::optional_text(std::string_view key) const {
    auto m = member(key);
    if (!m) return Err(std::move(m).error());
    // Absent and null are both an empty optional, while "" is a present, empty text.
    if (!*m || (*m)->is_null()) return std::optional<std::string>{};
    const Json& v = **m;
    if (!v.is_string()) {
        return Err(failure(key, fmt::format("invalid type: {}, expected a string", describe_json_value(v))));
    }
    return std::optional<std::string>(v.get<std::string>());
}

Result<bool, std::string> CommandArgs::boolean(std::string_view key) const {
    auto m = member(key);
    if (!m) return Err(std::move(m).error());
    if (!*m) return Err(missing(key));
    const Json& v = **m;
    if (!v.is_boolean()) {
        return Err(failure(key, fmt::format("invalid type: {}, expected a boolean", describe_json_value(v))));
    }
    return v.get<bool>();
}

// One bad element fails the whole list, and the text names its value but not its position: ["a",
// 5] reports integer `5`. An empty array gives an empty list.
Result<std::vector<std::string>, std::string> CommandArgs::text_list(std::string_view key) const {
    auto m = member(key);
    if (!m) return Err(std::move(m).error());
    if (!*m) return Err(missing(key));
    const Json& v = **m;
    if (!v.is_array()) {
        return Err(failure(key, fmt::format("invalid type: {}, expected a sequence", describe_json_value(v))));
    }
    std::vector<std::string> out;
    out.reserve(v.size());
    for (const auto& item : v) {
        if (!item.is_string()) {
            return Err(failure(key, fmt::format("invalid type: {}, expected a string", describe_json_value(item))));
        }
        out.push_back(item.get<std::string>());
    }
    return out;
}

Result<std::optional<Json>, std::string> CommandArgs::optional_json(std::string_view key) const {
    auto m = member(key);
    if (!m) return Err(std::move(m).error());
    if (!*m || (*m)->is_null()) return std::optional<Json>{};
    // Values such as false, 0 and "" count as present; only null is treated as absent.
    return std::optional<Json>(**m);
}

}  // namespace brisvale
