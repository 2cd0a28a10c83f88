/*
 * Holds either a result or an error, so that a function reports failure through its return value.
 * A caller tests the object first and then reads the matching side, since reading the wrong one
 * trips an assert. A function returns a plain value for success and wraps a failure with
 * unexpected; both convert implicitly.
 */
#pragma once
// A value or an error, for operations whose failures are values.

#include <cassert>
#include <utility>
#include <variant>

namespace nerul {

template <class E>
struct Unexpected {
    E error;
};

template <class E>
Unexpected<std::decay_t<E>> unexpected(E&& e) {
    return {std::forward<E>(e)};
}

template <class T, class E>
class [[nodiscard]] Expected {
public:
    // The index, not the type, picks the side, so T and E may be the same type.
    Expected(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    template <class U>
    Expected(Unexpected<U> u) : v_(std::in_place_index<1>, std::move(u.error)) {}

    bool hasValue() const { return v_.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    T& value() & {
        assert(hasValue());
        return std::get<0>(v_);
    }
    const T& value() const& {
        assert(hasValue());
        return std::get<0>(v_);
    }
    T&& value() && {
        assert(hasValue());
        return std::get<0>(std::move(v_));
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const E& error() const {
        assert(!hasValue());
        return std::get<1>(v_);
    }
    template <class U>
    T valueOr(U&& fallback) const {
        return hasValue() ? std::get<0>(v_) : static_cast<T>(std::forward<U>(fallback));
    }

private:
    std::variant<T, E> v_;
};

template <class E>
class [[nodiscard]] Expected<void, E> {
public:
    Expected() = default;
    template <class U>
    Expected(Unexpected<U> u) : err_(std::move(u.error)), failed_(true) {}
    bool hasValue() const { return !failed_; }
    explicit operator bool() const { return hasValue(); }
    const E& error() const {
        assert(failed_);
        return err_;
    }

private:
    // Exists even on success, so E must be default-constructible here.
    E err_{};
    bool failed_ = false;
};

} // namespace nerul
