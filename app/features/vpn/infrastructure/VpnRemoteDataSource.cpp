/*
 * Fetches node lists over HTTP and decodes them into models. Each operation sends its GET and
 * decodes inside one try block, so transport errors and malformed answers take the same way out
 * through ApiClient::mapError. The shared and recommended calls rethrow the mapped failure, while
 * the dedicated call only logs it.
 */
#include "VpnRemoteDataSource.h"

#include "core/network/ApiClient.h"

#include <QDebug>

namespace kestrow {

namespace {

using json = nlohmann::ordered_json;

const QString kLocations = QStringLiteral("/locations");
const QString kDedicatedServers = QStringLiteral("/dedicated-ip/servers");

// Anything but a list (or null) is the backend answering something else than a catalogue.
const json& listOf(const json& data) {
    // Static because a reference to it is returned. In the other case the result refers into the
    // argument, so the caller must keep the response alive while using the list.
    static const json empty = json::array();
    if (data.is_null())
        return empty;
    if (!data.is_array())
        throw VpnNodeDecodeError("the node list is not a list");
    return data;
}

QList<VpnNodeModel> decodeAll(const json& data) {
    QList<VpnNodeModel> nodes;
    const json& list = listOf(data);
    nodes.reserve(qsizetype(list.size()));
    // The first element that throws abandons the nodes decoded so far.
    for (const json& element : list)
        nodes << VpnNodeModel::fromJson(element);
    return nodes;
}

} // namespace

VpnRemoteDataSource::VpnRemoteDataSource(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)) {}

QCoro::Task<QList<VpnNodeModel>> VpnRemoteDataSource::getNodes() {
    // The frame keeps the client alive whatever happens to this object while the request is out.
    const std::shared_ptr<ApiClient> api = api_;
    try {
        const HttpResponse response = co_await api->client().get(kLocations);
        co_return decodeAll(response.data);
    } catch (...) {
        throw ApiClient::mapError(std::current_exception());
    }
}

QCoro::Task<VpnNodeModel> VpnRemoteDataSource::getRecommended() {
    const std::shared_ptr<ApiClient> api = api_;
    try {
        const HttpResponse response = co_await api->client().get(kLocations);
        const json& list = listOf(response.data);
        // Needed before front(), which is undefined on an empty array. This failure is thrown
        // inside the try, so it passes through mapError as well.
        if (list.empty())
            throw UnknownFailure();
        // Only the first element is decoded: a damaged second one fails getNodes but not this
        // call.
        co_return VpnNodeModel::fromJson(list.front());
    } catch (...) {
        throw ApiClient::mapError(std::current_exception());
    }
}

QCoro::Task<QList<VpnNodeModel>> VpnRemoteDataSource::getDedicatedNodes() {
    const std::shared_ptr<ApiClient> api = api_;
    try {
        const HttpResponse response = co_await api->client().get(kDedicatedServers);
        co_return decodeAll(response.data);
    } catch (...) {
        // The mapped failure serves the log line alone. The caller cannot tell an error from a
        // user without dedicated nodes.
        qDebug().noquote() << "[VpnRemoteDataSource] dedicated servers unavailable:"
                           << ApiClient::mapError(std::current_exception()).message();
        co_return QList<VpnNodeModel>();
    }
}

} // namespace kestrow
