// Blocks a test until a coroutine finishes, running the event loop meanwhile, and rethrows what the
// coroutine threw. QCoro 0.8's own waitFor() never returns when the coroutine throws.
#pragma once

#include <QEventLoop>
#include <exception>
#include <optional>
#include <qcorotask.h>

namespace kestrow::testing {

template <typename T>
T await(QCoro::Task<T> task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto run = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                result = true;
            } else {
                result = co_await task;
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto runner = run();
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace kestrow::testing
