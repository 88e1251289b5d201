// A result that any number of coroutines may await at once, each getting its own copy once it is set.
// Used where one piece of work in flight is shared by everyone who needs it (single-flight).
#pragma once

#include <coroutine>
#include <optional>
#include <vector>

namespace kestrow {

template <typename T>
class SharedResult {
public:
    void set(T value) {
        value_ = std::move(value);
        // A resumed waiter may run arbitrary code, including awaiting this result again: take the list
        // first.
        std::vector<std::coroutine_handle<>> waiting;
        waiting.swap(waiting_);
        for (auto handle : waiting)
            handle.resume();
    }

    bool isSet() const { return value_.has_value(); }

    auto operator co_await() {
        struct Awaiter {
            SharedResult& shared;
            bool await_ready() const noexcept { return shared.value_.has_value(); }
            void await_suspend(std::coroutine_handle<> handle) { shared.waiting_.push_back(handle); }
            T await_resume() const { return *shared.value_; }
        };
        return Awaiter{*this};
    }

private:
    std::optional<T> value_;
    std::vector<std::coroutine_handle<>> waiting_;
};

} // namespace kestrow
