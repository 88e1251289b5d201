// One backend call inside the guard every remote data source shares: whatever goes wrong, sending it or
// reading its answer with decode, is thrown on as the Failure the user sees. The coroutine's frame holds the
// client until the call is over, whatever happens to the data source meanwhile.
#pragma once

#include "core/network/ApiClient.h"
#include "core/network/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcorotask.h>
#include <type_traits>

namespace kestrow {

// For calls whose answer tells nothing beyond their success.
inline void ignoreAnswer(const nlohmann::ordered_json&) {}

template <typename Decode>
QCoro::Task<std::invoke_result_t<Decode, const nlohmann::ordered_json&>>
apiCall(std::shared_ptr<ApiClient> api, QByteArray method, QString path,
        std::optional<nlohmann::ordered_json> body, Decode decode) {
    try {
        HttpClient& client = api->client();
        const HttpResponse response = co_await client.send(client.prepare(method, path, std::move(body)));
        co_return decode(response.data);
    } catch (...) {
        throw ApiClient::mapError(std::current_exception());
    }
}

} // namespace kestrow
