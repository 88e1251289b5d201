// How a repository turns one operation that may throw into the Either it answers with: the value on the
// right, a thrown Failure on the left as it is, and anything else thrown as UnknownFailure. The returned
// task never throws.
#pragma once

#include "core/error/Failure.h"
#include "core/utils/Either.h"

#include <qcorotask.h>
#include <variant>

namespace kestrow {

template <typename T>
QCoro::Task<Either<Failure, T>> attempt(QCoro::Task<T> operation) {
    try {
        co_return right(co_await operation);
    } catch (const Failure& failure) {
        co_return left(failure);
    } catch (...) {
        co_return left(Failure(UnknownFailure()));
    }
}

// An operation with no value succeeds with std::monostate.
inline QCoro::Task<Either<Failure, std::monostate>> attempt(QCoro::Task<> operation) {
    try {
        co_await operation;
        co_return right(std::monostate());
    } catch (const Failure& failure) {
        co_return left(failure);
    } catch (...) {
        co_return left(Failure(UnknownFailure()));
    }
}

} // namespace kestrow
