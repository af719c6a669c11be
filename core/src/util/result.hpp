// A value or an error, for operations that can fail without it being exceptional.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace veltrane {

// Wraps an error so that a Result constructor can tell it apart from a value, even when T and E
// are the same type.
template <class E>
struct Failure {
    E error;
};

// Deduces a decayed error type, so fail("text") gives a Failure<const char*> that Result then
// converts to its E.
template <class E>
Failure<std::decay_t<E>> fail(E&& e) {
    return {std::forward<E>(e)};
}

template <class T, class E = std::string>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    // Accepts any Failure whose error converts to E; the explicit index 1 keeps this working when
    // T equals E.
    template <class F>
    Result(Failure<F> f) : v_(std::in_place_index<1>, E(std::move(f.error))) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // std::get throws std::bad_variant_access when the other side is held, so check ok() first.
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    E& error() & { return std::get<1>(v_); }
    const E& error() const& { return std::get<1>(v_); }
    E&& error() && { return std::get<1>(std::move(v_)); }

private:
    std::variant<T, E> v_;
};

// Success without a value.
struct Unit {};

}  // namespace veltrane
