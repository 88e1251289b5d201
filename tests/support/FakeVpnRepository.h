// A server catalogue for tests: it answers from what the test set (none stands for a failure), holds
// every call at a gate while the test keeps one, and records the favourites toggled and the nodes saved
// as recent.
#pragma once

#include "core/utils/SharedResult.h"
#include "features/vpn/domain/VpnRepository.h"

#include <QStringList>
#include <memory>
#include <optional>

namespace kestrow::testing {

class FakeVpnRepository : public VpnRepository {
public:
    std::optional<QList<VpnNode>> nodes = QList<VpnNode>();
    std::optional<QList<VpnNode>> dedicated = QList<VpnNode>();
    std::optional<QList<VpnNode>> recents = QList<VpnNode>();
    std::optional<QStringList> favorites = QStringList();
    std::optional<VpnNode> recommended;
    bool storageFails = false;
    // Every call waits here while it is set, so a test can see what is in flight at once.
    std::shared_ptr<SharedResult<bool>> gate;
    int started = 0;
    QStringList toggled;
    QStringList saved;

    QCoro::Task<Either<Failure, QList<VpnNode>>> getNodes() override {
        co_await wait();
        co_return answer(nodes);
    }
    QCoro::Task<Either<Failure, VpnNode>> getRecommendedNode() override {
        co_await wait();
        co_return answer(recommended);
    }
    QCoro::Task<Either<Failure, QList<VpnNode>>> getDedicatedNodes() override {
        co_await wait();
        co_return answer(dedicated);
    }
    QCoro::Task<Either<Failure, QList<VpnNode>>> getRecentNodes() override {
        co_await wait();
        co_return answer(recents);
    }
    QCoro::Task<Either<Failure, QStringList>> getFavoriteNodeIds() override {
        co_await wait();
        co_return answer(favorites);
    }
    QCoro::Task<Either<Failure, std::monostate>> toggleFavorite(QString nodeId) override {
        co_await wait();
        toggled << nodeId;
        co_return stored();
    }
    QCoro::Task<Either<Failure, std::monostate>> saveRecent(VpnNode node) override {
        co_await wait();
        saved << node.id();
        co_return stored();
    }

private:
    template <typename T>
    static Either<Failure, T> answer(const std::optional<T>& value) {
        if (value)
            return right(*value);
        return left(Failure(ServerFailure("Unavailable")));
    }

    QCoro::Task<> wait() {
        ++started;
        if (const auto held = gate)
            co_await *held;
    }

    Either<Failure, std::monostate> stored() const {
        if (storageFails)
            return left(Failure(CacheFailure()));
        return right(std::monostate());
    }
};

} // namespace kestrow::testing
