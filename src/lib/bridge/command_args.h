#pragma once
// Named arguments of one command call, taken out of the call's JSON object by exact key. Each
// getter either yields the converted value or the full failure text that the call answers with:
// "invalid args `{key}` for command `{command}`: {detail}".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.h"
#include "lib/result.h"

namespace brisvale {

// What the page sent: normally a JSON value; the page may also send raw bytes, which no command
// here accepts.
struct CommandPayload {
    std::optional<Json> value;  // empty: a raw byte payload

    static CommandPayload json(Json v) { return CommandPayload{std::move(v)}; }
    static CommandPayload bytes() { return CommandPayload{std::nullopt}; }
};

class CommandArgs {
public:
    CommandArgs(std::string command, CommandPayload payload)
        : command_(std::move(command)), payload_(std::move(payload)) {}

    const std::string& command() const { return command_; }

    Result<std::string, std::string> text(std::string_view key) const;
    Result<std::optional<std::string>, std::string> optional_text(std::string_view key) const;
    Result<bool, std::string> boolean(std::string_view key) const;
    Result<std::vector<std::string>, std::string> text_list(std::string_view key) const;
    Result<std::optional<Json>, std::string> optional_json(std::string_view key) const;

    // Overwrites the characters of the text member `key` with zeros in place, for a secret (a
    // password, a one-time code) that must not stay in memory once its handler has taken it.
    // Absent or non-text members are left alone. Later reads of the key see only zero bytes.
    void wipe_text(std::string_view key) const;

private:
    // The member for `key`, nullptr when missing; an error for a bytes payload.
    Result<const Json*, std::string> member(std::string_view key) const;
    std::string failure(std::string_view key, std::string_view detail) const;
    std::string missing(std::string_view key) const;

    std::string command_;
    // Mutable only so that wipe_text can zero a secret in place; nothing else changes it.
    mutable CommandPayload payload_;
};

// How a type-mismatch text names the value it got: its kind, and a scalar's value after it
// (`string "x"`, "integer `5`", "floating point `1.5`", "boolean `true`"); "null", "sequence" for
// a list and "map" for an object.
std::string describe_json_value(const Json& value);

}  // namespace brisvale
