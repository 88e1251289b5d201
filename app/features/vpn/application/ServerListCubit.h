// The controller of the location screen: loads the catalogue, favourites, recents and recommendation,
// probes every node's latency and keeps the search text. One is made each time the screen opens and
// closed with it; probes still running then finish without effect.
#pragma once

#include "features/vpn/application/LatencyRanking.h"
#include "features/vpn/application/ServerListState.h"

#include <QObject>
#include <functional>
#include <memory>
#include <qcorotask.h>

namespace kestrow {

class VpnRepository;

class ServerListCubit : public QObject {
    Q_OBJECT
public:
    // How one node is probed; Ping::measure unless a test says otherwise.
    using Probe = std::function<QCoro::Task<std::optional<qint64>>(QString host, qint64 port)>;

    explicit ServerListCubit(std::shared_ptr<VpnRepository> repository, QObject* parent = nullptr);
    ServerListCubit(std::shared_ptr<VpnRepository> repository, Probe probe, QObject* parent = nullptr);

    const ServerListState& state() const { return state_; }
    bool isClosed() const { return closed_; }
    // Later states are dropped; work in flight runs to its end unseen.
    void close() { closed_ = true; }

    // Each handler starts at once and may be left to run: the returned task only tells a caller that
    // wants to wait when it is done. None of them throws.

    // Fetches everything at the same time, emits one loaded state and starts probing without waiting.
    QCoro::Task<> load();
    // Probes every node that has a probe address, all at once; each result is merged into the latest
    // state as it arrives. Done when every probe is.
    QCoro::Task<> measurePings();
    // Shows the new set at once, then stores it; a storage failure leaves the set shown for this visit.
    QCoro::Task<> toggleFavorite(QString nodeId);
    // Stores the node as recently used, then lists it first.
    QCoro::Task<> saveRecent(VpnNode node);
    void search(QString query);

    // What state().fastest() finds, without looking up every node.
    std::optional<VpnNode> fastest() const { return state_.fastestOr(ranking_.fastest()); }
    QList<VpnNode> filtered() const { return state_.filtered(); }

signals:
    void stateChanged(const kestrow::ServerListState& state);
    // Follows the stateChanged of each state that took in a probe result, naming the node whose latency it
    // changed; latencies change in no other way. A view that updates rows where they stand needs no earlier
    // state to find out which: holding one would make every later result copy all latencies.
    void latencyChanged(const QString& nodeId);

private:
    void emitState(ServerListState next);
    QCoro::Task<> probeOne(QString nodeId, QString host, qint64 port);
    // Takes one probe result into the state; the latency the node already has is no new state.
    void mergeLatency(const QString& nodeId, std::optional<qint64> milliseconds);

    std::shared_ptr<VpnRepository> repository_;
    Probe probe_;
    ServerListState state_;
    // Follows state_'s nodes and latencies.
    LatencyRanking ranking_;
    bool closed_ = false;
};

} // namespace kestrow
