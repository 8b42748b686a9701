/*
 * Holds a value or an error in one std::variant, where index 0 means success and index 1 failure.
 * A plain T converts to success and an Err to failure, and the index, not the type, decides which
 * it is, so T and E may be the same type. Callers ask ok() before they take value() or error().
 */
#pragma once
// A value or an error, in the style of std::expected (C++23), which g++ 12 in C++20 mode lacks.
#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace brisvale {

template <class E>
struct Err {
    E error;
};
template <class E>
Err(E) -> Err<E>;

template <class T, class E>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    template <class F>
    Result(Err<F> e) requires std::is_constructible_v<E, F> : v_(std::in_place_index<1>, E(std::move(e.error))) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        // With NDEBUG the assert is gone, and std::get throws std::bad_variant_access on the wrong
        // side instead.
        assert(ok());
        return std::get<0>(v_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(v_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(v_));
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    // An rvalue Result binds here too, so moving the value out takes std::move(r).value().
    const T& operator*() const& { return value(); }

    E& error() & {
        assert(!ok());
        return std::get<1>(v_);
    }
    const E& error() const& {
        assert(!ok());
        return std::get<1>(v_);
    }
    E&& error() && {
        assert(!ok());
        return std::get<1>(std::move(v_));
    }

private:
    std::variant<T, E> v_;
};

// A result that carries no value on success.
struct Unit {
    bool operator==(const Unit&) const = default;
};

template <class E>
using Status = Result<Unit, E>;

inline constexpr Unit ok_unit{};

}  // namespace brisvale
