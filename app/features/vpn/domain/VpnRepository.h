// The server catalogue as App asks for it: the backend's nodes, its recommendation, the user's dedicated
// nodes, and the favourites and recently used nodes kept on this machine. Every operation answers with an
// Either and never throws, so callers fold rather than catch.
#pragma once

#include "core/error/Failure.h"
#include "core/utils/Either.h"
#include "features/vpn/domain/VpnNode.h"

#include <QList>
#include <QStringList>
#include <qcorotask.h>
#include <variant>

namespace kestrow {

class VpnRepository {
public:
    virtual ~VpnRepository() = default;

    // The backend's list; the last list fetched when the backend cannot be reached.
    virtual QCoro::Task<Either<Failure, QList<VpnNode>>> getNodes() = 0;
    virtual QCoro::Task<Either<Failure, VpnNode>> getRecommendedNode() = 0;
    virtual QCoro::Task<Either<Failure, QList<VpnNode>>> getDedicatedNodes() = 0;
    // Most recent first.
    virtual QCoro::Task<Either<Failure, QList<VpnNode>>> getRecentNodes() = 0;
    // In the order they were added.
    virtual QCoro::Task<Either<Failure, QStringList>> getFavoriteNodeIds() = 0;
    virtual QCoro::Task<Either<Failure, std::monostate>> toggleFavorite(QString nodeId) = 0;
    virtual QCoro::Task<Either<Failure, std::monostate>> saveRecent(VpnNode node) = 0;
};

} // namespace kestrow
