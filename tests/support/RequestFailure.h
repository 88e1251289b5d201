// Runs a request of the backend client to its end and hands back the Failure it ended in, as a user
// would see it, or nothing when it succeeded.
#pragma once

#include "Await.h"
#include "core/network/ApiClient.h"
#include "core/network/HttpResponse.h"

#include <optional>

namespace kestrow::testing {

inline std::optional<Failure> failureOf(QCoro::Task<HttpResponse> request) {
    try {
        await(std::move(request));
        return std::nullopt;
    } catch (...) {
        return ApiClient::mapError(std::current_exception());
    }
}

} // namespace kestrow::testing
