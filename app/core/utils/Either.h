// The result of every repository operation: a Failure on the left or a value on the right. The only
// operation is fold, which calls exactly one of its two functions with what is held.
#pragma once

#include "core/error/Failure.h"

#include <utility>
#include <variant>

namespace kestrow {

template <typename L>
struct Left {
    L value;
};

template <typename R>
struct Right {
    R value;
};

template <typename L>
Left<L> left(L value) {
    return {std::move(value)};
}

template <typename R>
Right<R> right(R value) {
    return {std::move(value)};
}

template <typename L, typename R>
class Either {
public:
    template <typename T>
    Either(Left<T> held)
        : held_(std::in_place_index<0>, L(std::move(held.value))) {}
    template <typename T>
    Either(Right<T> held)
        : held_(std::in_place_index<1>, R(std::move(held.value))) {}

    template <typename OnLeft, typename OnRight>
    auto fold(OnLeft&& onLeft, OnRight&& onRight) const {
        if (held_.index() == 0)
            return std::forward<OnLeft>(onLeft)(std::get<0>(held_));
        return std::forward<OnRight>(onRight)(std::get<1>(held_));
    }

private:
    std::variant<L, R> held_;
};

} // namespace kestrow
