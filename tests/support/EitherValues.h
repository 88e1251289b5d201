// What a repository's Either holds, for tests: the value (a left value fails the test by throwing its
// Failure) or the Failure (nothing when it holds a value).
#pragma once

#include "core/utils/Either.h"

#include <optional>

namespace kestrow::testing {

template <typename T>
T rightOf(const Either<Failure, T>& result) {
    return result.fold([](const Failure& failure) -> T { throw failure; },
                       [](const T& value) { return value; });
}

template <typename T>
std::optional<Failure> leftOf(const Either<Failure, T>& result) {
    return result.fold([](const Failure& failure) { return std::optional<Failure>(failure); },
                       [](const T&) { return std::optional<Failure>(); });
}

} // namespace kestrow::testing
