#pragma once
// Turning a handler's result into the call's answer, the same way for every family: the value as
// JSON, or the message of the family's error kind as the failure text.
#include <concepts>
#include <string>
#include <type_traits>
#include <utility>

#include "lib/bridge/command_spec.h"
#include "lib/json.h"
#include "lib/result.h"

namespace brisvale {

template <class T>
concept HasToJson = requires(const T& value) {
    { value.to_json() } -> std::convertible_to<Json>;
};

template <class E>
concept HasMessage = requires(const E& error) {
    { error.message() } -> std::convertible_to<std::string>;
};

// A value as the JSON the page receives: null for a Status, the record's own to_json() where it
// has one, else the JSON of the value itself (a boolean, a number, a list of texts, a web API
// reply). An enum has no JSON of its own here: name its text with the projection overload below.
template <class T>
Json reply_json(T value) {
    if constexpr (std::is_same_v<T, Unit>) {
        return Json(nullptr);
    } else if constexpr (HasToJson<T>) {
        return value.to_json();
    } else {
        static_assert(!std::is_enum_v<T>, "an enum would be sent as its number: name its text instead");
        return Json(std::move(value));
    }
}

template <class T, HasMessage E>
CommandReply to_reply(Result<T, E> result) {
    if (!result) return Err(result.error().message());
    return reply_json(std::move(result).value());
}

// As above, with the value first turned into JSON by `as_json` (for instance a status enum's text).
template <class T, HasMessage E, class Projection>
CommandReply to_reply(Result<T, E> result, Projection as_json) requires std::invocable<Projection&, const T&> {
    if (!result) return Err(result.error().message());
    return Json(as_json(result.value()));
}

}  // namespace brisvale
