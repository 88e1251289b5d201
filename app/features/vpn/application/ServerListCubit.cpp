#include "ServerListCubit.h"

#include "core/network/Ping.h"
#include "features/vpn/domain/VpnRepository.h"

#include <QDebug>
#include <QPointer>
#include <vector>

namespace kestrow {

namespace {

struct Fetched {
    QList<VpnNode> nodes;
    QList<VpnNode> recents;
    QSet<QString> favorites;
    std::optional<VpnNode> recommended;
};

// Turns a failed call into the fallback, so one failure costs only its own part of the screen and
// the other lists still load.
template <typename T>
T valueOr(const Either<Failure, T>& result, T fallback) {
    return result.fold([&](const Failure&) { return fallback; }, [](const T& value) { return value; });
}

// Owns the repository until every call has finished, so a controller closed meanwhile leaves none of
// them running on a repository that is gone.
QCoro::Task<Fetched> fetchAll(std::shared_ptr<VpnRepository> repository) {
    // A QCoro task starts running when it is created, so all five calls are under way before the
    // first wait below. Awaiting them in turn then takes about as long as the slowest, not the
    // sum.
    auto catalogue = repository->getNodes();
    auto dedicated = repository->getDedicatedNodes();
    auto recents = repository->getRecentNodes();
    auto favorites = repository->getFavoriteNodeIds();
    auto recommended = repository->getRecommendedNode();

    Fetched fetched;
    // Held back until the dedicated nodes are in the list, because those must come first whichever
    // call finishes earlier.
    const auto catalogueResult = co_await catalogue;
    fetched.nodes = valueOr(co_await dedicated, QList<VpnNode>());
    fetched.nodes << valueOr(catalogueResult, QList<VpnNode>());
    fetched.recents = valueOr(co_await recents, QList<VpnNode>());
    const QStringList favoriteIds = valueOr(co_await favorites, QStringList());
    fetched.favorites = QSet<QString>(favoriteIds.begin(), favoriteIds.end());
    fetched.recommended = (co_await recommended)
                              .fold([](const Failure&) { return std::optional<VpnNode>(); },
                                    [](const VpnNode& node) { return std::optional<VpnNode>(node); });
    co_return fetched;
}

} // namespace

ServerListCubit::ServerListCubit(std::shared_ptr<VpnRepository> repository, QObject* parent)
    : ServerListCubit(std::move(repository), &Ping::measure, parent) {}

ServerListCubit::ServerListCubit(std::shared_ptr<VpnRepository> repository, Probe probe, QObject* parent)
    : QObject(parent)
    , repository_(std::move(repository))
    , probe_(std::move(probe)) {}

void ServerListCubit::emitState(ServerListState next) {
    if (closed_ || next == state_)
        return;
    const bool reRank = next.nodes != state_.nodes || next.pings != state_.pings;
    state_ = std::move(next);
    if (reRank)
        ranking_ = LatencyRanking(state_);
    emit stateChanged(state_);
}

void ServerListCubit::mergeLatency(const QString& nodeId, std::optional<qint64> milliseconds) {
    if (closed_)
        return;
    const auto known = state_.pings.constFind(nodeId);
    if (known != state_.pings.cend() && *known == milliseconds)
        return;
    // In place rather than into a copy, which would copy every latency at every result: the map is copied
    // only while someone still holds an earlier state.
    state_.pings.insert(nodeId, milliseconds);
    ranking_.update(nodeId, milliseconds);
    emit stateChanged(state_);
    emit latencyChanged(nodeId);
}

QCoro::Task<> ServerListCubit::load() {
    // Becomes null if the controller is destroyed during the wait; no member may be touched after
    // it without this check.
    QPointer<ServerListCubit> self(this);
    try {
        emitState(state_.copyWith({.status = ServerListStatus::Loading}));
        Fetched fetched = co_await fetchAll(repository_);
        if (!self)
            co_return;
        // A missing recommendation arrives as a set outer optional holding none, so it clears an
        // earlier one instead of keeping it. Query and pings are not named and keep their values.
        emitState(state_.copyWith({.status = ServerListStatus::Loaded,
                                   .nodes = std::move(fetched.nodes),
                                   .recents = std::move(fetched.recents),
                                   .favorites = std::move(fetched.favorites),
                                   .recommended = std::move(fetched.recommended)}));
        // Left running: the screen shows the list while the latencies come in.
        measurePings();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[ServerListCubit] load failed:" << error.what();
    } catch (...) {
        qWarning() << "[ServerListCubit] load failed";
    }
}

QCoro::Task<> ServerListCubit::measurePings() {
    std::vector<QCoro::Task<>> probes;
    for (const VpnNode& node : state_.nodes) {
        if (node.hostname() && !node.hostname()->isEmpty())
            probes.push_back(probeOne(node.id(), *node.hostname(), node.port()));
    }
    // All probes are already running, so the order of waiting does not matter. Only the local
    // vector is used from here on, which is why no check for a destroyed controller is needed.
    for (auto& probe : probes)
        co_await probe;
}

QCoro::Task<> ServerListCubit::probeOne(QString nodeId, QString host, qint64 port) {
    QPointer<ServerListCubit> self(this);
    std::optional<qint64> milliseconds;
    try {
        milliseconds = co_await probe_(host, port);
    } catch (...) {
        qDebug().noquote() << "[ServerListCubit] probe of" << nodeId << "failed";
    }
    if (!self)
        co_return;
    // Into the latest map, not the one this probe started with: results arriving together all stay.
    mergeLatency(nodeId, milliseconds);
}

QCoro::Task<> ServerListCubit::toggleFavorite(QString nodeId) {
    // The coroutine's own share keeps the repository alive until the call ends, even if the
    // controller goes first.
    const std::shared_ptr<VpnRepository> repository = repository_;
    QSet<QString> favorites = state_.favorites;
    // remove() tells whether the id was in the set: if it was, the node is now no favourite,
    // otherwise it is added.
    if (!favorites.remove(nodeId))
        favorites.insert(nodeId);
    emitState(state_.copyWith({.favorites = std::move(favorites)}));
    // The outcome is not shown, and nothing here follows the wait: the set on screen stays as the user
    // made it for this visit.
    co_await repository->toggleFavorite(nodeId);
}

QCoro::Task<> ServerListCubit::saveRecent(VpnNode node) {
    QPointer<ServerListCubit> self(this);
    const std::shared_ptr<VpnRepository> repository = repository_;
    co_await repository->saveRecent(node);
    if (!self)
        co_return;
    // The node leads and its older entry is skipped, so no id is listed twice. With ten other
    // nodes listed, the new one plus the first nine stay and the oldest drops off.
    QList<VpnNode> recents{node};
    for (const VpnNode& recent : state_.recents) {
        if (recent.id() != node.id() && recents.size() < ServerListState::kRecentsLimit)
            recents << recent;
    }
    emitState(state_.copyWith({.recents = std::move(recents)}));
}

void ServerListCubit::search(QString query) {
    emitState(state_.copyWith({.query = std::move(query)}));
}

} // namespace kestrow
