#pragma once
// Taking a command's named arguments in one step:
//
//   auto taken = take(args, text("installDir"), flag("enabled"), optional_text("selectedLocale"));
//   if (!taken) return Err(std::move(taken).error());
//   auto& [install_dir, enabled, locale] = *taken;
//
// The arguments are read in the order given, and the first one that fails decides the answer: its
// argument-error text comes back and the arguments after it are not examined.
#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "lib/bridge/command_args.h"
#include "lib/json.h"
#include "lib/result.h"

namespace brisvale {

// One kind of argument: what it yields, and how it is read from the call. A family may add a kind
// of its own (a secret that is wiped from the call once taken) by meeting the same shape.
template <class Kind>
concept ArgumentKind = requires(const Kind& kind, const CommandArgs& args) {
    typename Kind::value_type;
    { kind.read(args) } -> std::same_as<Result<typename Kind::value_type, std::string>>;
};

// An argument read from the call's payload by one of CommandArgs' getters.
template <class T, Result<T, std::string> (CommandArgs::*Get)(std::string_view) const>
struct PayloadArgument {
    using value_type = T;
    std::string_view key;
    Result<value_type, std::string> read(const CommandArgs& args) const { return (args.*Get)(key); }
};

// A JSON string.
constexpr auto text(std::string_view key) { return PayloadArgument<std::string, &CommandArgs::text>{key}; }
// A JSON string; missing or null is absent.
constexpr auto optional_text(std::string_view key) {
    return PayloadArgument<std::optional<std::string>, &CommandArgs::optional_text>{key};
}
// true or false.
constexpr auto flag(std::string_view key) { return PayloadArgument<bool, &CommandArgs::boolean>{key}; }
// An array whose every element is a JSON string.
constexpr auto text_list(std::string_view key) {
    return PayloadArgument<std::vector<std::string>, &CommandArgs::text_list>{key};
}
// Any JSON value; missing or null is absent.
constexpr auto optional_json(std::string_view key) {
    return PayloadArgument<std::optional<Json>, &CommandArgs::optional_json>{key};
}

namespace detail {

template <ArgumentKind Kind>
bool take_one(const CommandArgs& args, const Kind& kind, std::optional<typename Kind::value_type>& slot,
              std::optional<std::string>& failure) {
    auto value = kind.read(args);
    if (!value) {
        failure = std::move(value).error();
        return false;
    }
    slot.emplace(std::move(value).value());
    return true;
}

}  // namespace detail

// The values of `kinds`, in their order; or the argument-error text of the first that fails.
template <ArgumentKind... Kinds>
Result<std::tuple<typename Kinds::value_type...>, std::string> take(const CommandArgs& args, const Kinds&... kinds) {
    std::tuple<std::optional<typename Kinds::value_type>...> slots;
    std::optional<std::string> failure;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        // && runs left to right and stops at the first failure.
        (void)(detail::take_one(args, kinds, std::get<I>(slots), failure) && ...);
    }
    (std::index_sequence_for<Kinds...>{});
    if (failure) return Err(std::move(*failure));
    return std::apply([](auto&... slot) { return std::tuple<typename Kinds::value_type...>(std::move(*slot)...); },
                      slots);
}

}  // namespace brisvale
